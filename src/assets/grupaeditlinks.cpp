/*
 * Keeps plain widgets and the current row of one dataset in step in both directions. Each add call
 * stores a show function under the field's name and connects the widget's user-edit signal to
 * write(). Every dataset signal reruns refresh, which passes each show function the current field,
 * or null when there is no row to show. While refresh runs, showing_ is set so that the widget
 * changes it makes are not written back. Widgets are held through QPointer, so the link of a
 * destroyed widget does nothing.
 */
#include "assets/grupaeditlinks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractButton>

#include "db/dataset.h"
#include "db/field.h"

namespace os::assets {

// All five dataset signals lead to refresh, so a reload, row move, state change or field change
// redraws every linked widget.
FieldLinks::FieldLinks(db::Dataset* dataset, QObject* parent) : QObject(parent), dataset_(dataset)
{
    connect(dataset_, &db::Dataset::reset, this, &FieldLinks::refresh);
    connect(dataset_, &db::Dataset::currentRowChanged, this, &FieldLinks::refresh);
    connect(dataset_, &db::Dataset::stateChanged, this, &FieldLinks::refresh);
    connect(dataset_, &db::Dataset::fieldChanged, this, &FieldLinks::refresh);
    connect(dataset_, &db::Dataset::rowsChanged, this, &FieldLinks::refresh);
}

// Null when the dataset is closed, or when it has no current row and is not editing, so the show
// functions blank their widgets.
db::Field* FieldLinks::field(const QString& name) const
{
    if (!dataset_->isActive() || (dataset_->currentRow() < 0 && !dataset_->isEditing()))
        return nullptr;
    return dataset_->findField(name);
}

bool FieldLinks::write(const QString& name, const std::function<void(db::Field&)>& set)
{
    // Changes echoed while refresh fills the widgets are dropped here, so merely showing a row
    // never puts it into edit.
    if (showing_ || !dataset_->isActive())
        return false;
    try {
        if (!dataset_->isEditing())
            dataset_->edit();
        // Entering edit may have been refused (rights, branch).
        if (!dataset_->isEditing())
            return false;
        // A name the dataset does not have still returns true, with nothing written.
        if (db::Field* f = dataset_->findField(name))
            set(*f);
        return true;
    } catch (const std::exception&) {
        // A half-typed number: the field keeps its value until the text reads.
        return false;
    }
}

void FieldLinks::refresh()
{
    showing_ = true;
    for (const auto& link : links_)
        link.show(field(link.field));
    showing_ = false;
}

void FieldLinks::addLineEdit(QLineEdit* edit, const QString& name, bool upperCase)
{
    QPointer<QLineEdit> e(edit);
    // Text is replaced only when it differs, so a refresh during typing does not move the user's
    // cursor.
    links_.push_back({name, [e](db::Field* f) {
                          if (!e)
                              return;
                          const QString text = f ? f->asString() : QString();
                          if (e->text() != text)
                              e->setText(text);
                      }});
    connect(edit, &QLineEdit::textEdited, this, [this, e, name, upperCase](const QString& typed) {
        QString text = typed;
        // Replacing the text would move the cursor to the end, so its position is saved and put
        // back: typing "c" into "AB" gives "ABC" with the cursor still at 3.
        if (upperCase && text != text.toUpper()) {
            const int pos = e->cursorPosition();
            text = text.toUpper();
            e->setText(text);
            e->setCursorPosition(pos);
        }
        write(name, [&text](db::Field& f) {
            // Blank or whitespace-only text is stored as null; otherwise the text is stored as
            // typed, untrimmed.
            if (text.trimmed().isEmpty())
                f.setNull();
            else
                f.setString(text);
        });
    });
}

void FieldLinks::addCheckBox(QCheckBox* box, const QString& name)
{
    QPointer<QCheckBox> b(box);
    links_.push_back({name, [b](db::Field* f) {
                          if (b)
                              b->setChecked(f && f->asInteger() == 1);
                      }});
    connect(box, &QCheckBox::clicked, this, [this, name](bool on) {
        write(name, [on](db::Field& f) { f.setInteger(on ? 1 : 0); });
        // Refreshing right after the write shows the field's real value, so when edit was refused
        // the box returns to the stored flag instead of keeping the click.
        refresh();
    });
}

void FieldLinks::addComboBox(QComboBox* combo, const QString& name)
{
    QPointer<QComboBox> c(combo);
    links_.push_back({name, [c](db::Field* f) {
                          if (!c)
                              return;
                          const QString key = f ? f->asString() : QString();
                          // An empty key and a key missing from the items both give index -1, so
                          // the combo shows no selection.
                          const int i = key.isEmpty() ? -1 : c->findData(key);
                          c->setCurrentIndex(i);
                      }});
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, c, name](int index) {
        // The stored key is the item's data, not its text; an item with empty data writes null.
        const QString key = c ? c->itemData(index).toString() : QString();
        write(name, [&key](db::Field& f) {
            if (key.isEmpty())
                f.setNull();
            else
                f.setString(key);
        });
        refresh();
    });
}

void FieldLinks::addRadioGroup(QButtonGroup* group, const QString& name)
{
    QPointer<QButtonGroup> g(group);
    links_.push_back({name, [g](db::Field* f) {
                          if (!g)
                              return;
                          // The field's integer is used as a button id. When no button matches,
                          // the checked one is cleared, and exclusivity is switched off for that
                          // because an exclusive group will not uncheck its only checked button.
                          QAbstractButton* b = f ? g->button(static_cast<int>(f->asInteger())) : nullptr;
                          if (b) {
                              b->setChecked(true);
                          } else if (QAbstractButton* on = g->checkedButton()) {
                              g->setExclusive(false);
                              on->setChecked(false);
                              g->setExclusive(true);
                          }
                      }});
    connect(group, &QButtonGroup::idClicked, this, [this, name](int id) {
        write(name, [id](db::Field& f) { f.setInteger(id); });
        refresh();
    });
}

void FieldLinks::addMemo(QPlainTextEdit* memo, const QString& name)
{
    QPointer<QPlainTextEdit> m(memo);
    links_.push_back({name, [m](db::Field* f) {
                          if (!m)
                              return;
                          const QString text = f ? f->asString() : QString();
                          if (m->toPlainText() != text)
                              m->setPlainText(text);
                      }});
    // setPlainText also fires textChanged, so showing_ is checked here too. Empty text is stored
    // as null, but whitespace is not trimmed as it is for line edits.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, m, name] {
        if (showing_ || !m)
            return;
        const QString text = m->toPlainText();
        write(name, [&text](db::Field& f) {
            if (text.isEmpty())
                f.setNull();
            else
                f.setString(text);
        });
    });
}

}  // namespace os::assets
