#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QAbstractItemView>
#include <QAction>
#include <QWidget>


namespace os::db {
class Dataset;
}

namespace os::forms {

// What a form opened from another form knows about its opener: the opener's
// form, the item that opened it, its dataset and grid, and the refresh
// command to run when data changed. Made by the caller; the called form owns
// it and deletes it with itself. Every reference may be empty; references to
// Qt objects turn empty by themselves when the object goes away.
class TCaller {
public:
    TCaller() = default;
    TCaller(QWidget* form, QObject* component, db::Dataset* dataSet, QAbstractItemView* grid, QAction* refreshItem,
            int syncAfterSave, const QString& listKeyFields = {}, const QStringList& recordKeyFields = {});

    QPointer<QWidget> Form;
    // Menu item, toolbar action or button that opened the form; released
    // (unticked / raised) when the called form closes.
    QPointer<QObject> Component;
    // Held through a QPointer as well: the list may go before the called form.
    db::Dataset* dataSet() const;
    void setDataSet(db::Dataset* ds);
    QPointer<QAbstractItemView> Grid;
    QPointer<QAction> RefreshItem;
    // Non-zero: the edit form brings DataSet up to date after each save.
    int SyncAfterSave = 0;
    // Fields locating the edited row in DataSet ("IB", "VRDOK;BRDOK"); empty:
    // the edit form's own key fields.
    QString ListKeyFields;
    // Fields of the edited record holding the key values; empty: its first fields.
    QStringList RecordKeyFields;

    // Unticks the opening item: an action loses its check mark, a checkable
    // button is raised; a button that is not checkable has its click run once
    // (bar buttons toggle their panels that way).
    void releaseComponent();
    // Runs the caller's refresh item with sender as its sender.
    void runRefresh(QObject* sender = nullptr);

private:
    QPointer<QObject> dataSet_;
};

}  // namespace os::forms
