#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace os::db {
class Dataset;
class Field;
}  // namespace os::db

namespace os::assets {

// Ties plain widgets to the fields of an edit window's record: the widgets
// show the current row, and typing into them puts the record in edit and
// writes the field. Flags are 1 and 0; combo boxes keep the key in their
// item data; radio buttons carry the value as their id.
class FieldLinks : public QObject {
    Q_OBJECT

public:
    explicit FieldLinks(db::Dataset* dataset, QObject* parent = nullptr);

    void addLineEdit(QLineEdit* edit, const QString& field, bool upperCase = false);
    void addCheckBox(QCheckBox* box, const QString& field);
    void addComboBox(QComboBox* combo, const QString& field);
    void addRadioGroup(QButtonGroup* group, const QString& field);
    void addMemo(QPlainTextEdit* memo, const QString& field);

    // Shows the current row's values again.
    void refresh();

private:
    struct Link {
        QString field;
        std::function<void(db::Field*)> show;
    };
    db::Field* field(const QString& name) const;
    // Puts the record in edit and writes the value; false when refused.
    bool write(const QString& name, const std::function<void(db::Field&)>& set);

    db::Dataset* dataset_;
    std::vector<Link> links_;
    bool showing_ = false;
};

}  // namespace os::assets
