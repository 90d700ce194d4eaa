/*
 * Implements TCaller's two actions on the opener: releasing the item that opened the called form,
 * and running the opener's refresh command with a chosen sender. The dataset is held as a plain
 * QObject guard and cast back on each read, so it reads as null once that object is destroyed.
 */
#include "forms/caller.h"

#include <QAbstractButton>
#include <QAction>
#include <QMetaObject>

#include "db/dataset.h"

namespace os::forms {

TCaller::TCaller(QWidget* form, QObject* component, db::Dataset* dataSet, QAbstractItemView* grid,
                 QAction* refreshItem, int syncAfterSave, const QString& listKeyFields,
                 const QStringList& recordKeyFields)
    : Form(form),
      Component(component),
      Grid(grid),
      RefreshItem(refreshItem),
      SyncAfterSave(syncAfterSave),
      ListKeyFields(listKeyFields),
      RecordKeyFields(recordKeyFields),
      dataSet_(dataSet)
{
}

db::Dataset* TCaller::dataSet() const
{
    // qobject_cast yields null both for a guard cleared by destruction and for an object that is
    // not a db::Dataset.
    return qobject_cast<db::Dataset*>(dataSet_.data());
}

void TCaller::setDataSet(db::Dataset* ds)
{
    dataSet_ = ds;
}

void TCaller::releaseComponent()
{
    QObject* c = Component.data();
    if (!c)
        return;
    if (auto* action = qobject_cast<QAction*>(c)) {
        action->setChecked(false);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        if (button->isCheckable())
            button->setChecked(false);
        else {
            button->setDown(false);
            button->click();
        }
    }
}

void TCaller::runRefresh(QObject* sender)
{
    QAction* item = RefreshItem.data();
    if (!item)
        return;
    // The refresh slots look at sender() to know who asked; QAction offers
    // no way to pass one, so the property carries it.
    item->setProperty("refreshSender", QVariant::fromValue(sender));
    item->trigger();
    // Slots connected directly run inside trigger(), so they read the property before it is
    // cleared here and no later trigger sees a stale sender.
    item->setProperty("refreshSender", QVariant());
}

}  // namespace os::forms
