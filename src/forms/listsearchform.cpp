/*
 * Ties the list search to a TpraTabela: it builds the form's ListSearchContext and applies or
 * removes the server-side text filter by rewriting the active SQL dataset's select.
 * applyTextFilter records the filter in form.textFilter, together with the select text it
 * produced, and adds the caption mark. removeTextFilter restores the base select only while the
 * dataset still runs that recorded text, then clears the record and the mark and updates the
 * count. Messages go through base::Interaction.
 */
#include <QApplication>

#include "db/datamodule.h"
#include "db/datamodulesearch.h"
#include "db/datasetsql.h"
#include "db/listfilter.h"
#include "base/progress.h"
#include "base/interaction.h"
#include "forms/advancedsearchdock.h"
#include "forms/dbgrid.h"
#include "forms/listsearch.h"
#include "forms/pratabela.h"

// The parts of the list search that work on a list form.

namespace os::forms {

namespace {

void warn(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Warning, text);
}

void error(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

QString filterErrorText(const QString& why)
{
    return QStringLiteral("Greska pri filtriranju podataka:\n\r") + why;
}

}  // namespace

ListSearchContext searchContextOf(TpraTabela& form)
{
    ListSearchContext c;
    c.dataset = form.ActiveSource;
    c.grid = form.ActiveGrid;
    const int i = form.sortIndex();
    // An out-of-range sort index leaves sortField empty, so the sort-field searches fall back to a
    // beep.
    if (i >= 0 && i < form.SortFields.size())
        c.sortField = form.SortFields.at(i);
    // The lambda captures the form by reference, so the context must not outlive the form.
    c.confirmSave = [&form] { return form.SaveChanges(false); };
    auto* adv = qobject_cast<TAdvancedSearchDock*>(form.twTrazi);
    // Comments are searched only while the dock is visible and its comment option chosen; the
    // owner is copied into the lambda at this moment.
    if (adv && adv->isVisible() && adv->commentsChosen()) {
        const int owner = adv->commentOwner;
        c.searchComments = [owner](db::Dataset& row, const QString& text) {
            db::DataModule* dm = db::DataModule::instance();
            const auto key = db::commentKey(row, owner);
            // With no data module, no key or a null key value, the row has no comment match.
            if (!dm || !key || fb::isNull(key->second))
                return false;
            for (const QStringList& texts : dm->readComments(key->first, key->second))
                if (db::searchMatchesAny(text, texts))
                    return true;
            return false;
        };
    }
    return c;
}

void removeTextFilter(TpraTabela& form, const QString& base)
{
    // Nothing happens when neither a filter record nor a caption mark exists.
    if (!form.textFilter.active && !hasFilterMark(form.windowTitle()))
        return;
    db::SqlDataset* sql = form.activeSql();
    const QString statement = base.isEmpty() ? form.BaseSelectSql : base;
    // A list rebuilt since filtering runs a different select, so the base is not restored, but the
    // record and mark are still cleared.
    const bool carried = sql && sql->selectSql() == form.textFilter.filteredSql;
    if (carried && !statement.isEmpty()) {
        try {
            db::restoreBaseSelect(*sql, statement);
        } catch (const std::exception& e) {
            error(filterErrorText(QString::fromUtf8(e.what())));
            // When the restore fails, the record and the mark stay as they were.
            return;
        }
    }
    form.textFilter = {};
    form.setWindowTitle(withoutFilterMark(form.windowTitle()));
    form.UpdateRecordCount();
}

void applyTextFilter(TpraTabela& form, const QString& text, const QStringList& fields)
{
    auto* adv = qobject_cast<TAdvancedSearchDock*>(form.twTrazi);
    // Field names are joined with ';'; with no dock the search is case-insensitive and no SQL is
    // shown.
    applyTextFilter(form, text, fields.join(u';'), adv && adv->caseSensitive(), adv && adv->showSql());
}

bool applyTextFilter(TpraTabela& form, const QString& text, const QString& fieldList, bool caseSensitive,
                     bool showSql)
{
    // A blank text means remove the filter.
    if (text.trimmed().isEmpty()) {
        removeTextFilter(form);
        return false;
    }
    if (!form.SaveChanges(false))
        return false;
    db::SqlDataset* sql = form.activeSql();
    if (!sql) {
        warn(QStringLiteral("Filtriranje prikazanih podataka nije moguce!"));
        return false;
    }

    base::ProgressGuard progress;
    base::showProgress(QStringLiteral("Filtriranje podataka"), QStringLiteral("Filtriranje podataka je u toku..."),
                     false, false);
    // The base is captured only by the first filter, so a later filter is built on the unfiltered
    // select rather than on the filtered one.
    if (form.BaseSelectSql.isEmpty())
        form.BaseSelectSql = sql->selectSql();
    const db::SearchCondition cond =
        db::buildSearchCondition(*sql, form.BaseSelectSql, text.trimmed(), caseSensitive, fieldList);
    if (showSql) {
        QString shown = QStringLiteral("Trazim:\n") + cond.terms;
        for (const QString& missing : cond.missingFields)
            shown += QStringLiteral("\nPolje: ") + missing + QStringLiteral(" ne postoji u aktivnom data set-u!");
        warn(shown);
    }
    // Each error path hides the progress before its message.
    if (!cond.error.isEmpty()) {
        base::hideProgress();
        error(cond.error);
        return false;
    }
    if (showSql)
        warn(QStringLiteral("Extra where:\n\r") + cond.condition.sql);
    // An empty condition returns false with nothing changed and no message.
    if (cond.condition.sql.isEmpty())
        return false;
    // The record stores the select produced here, which removeTextFilter later compares against.
    try {
        db::applySearchCondition(*sql, form.BaseSelectSql, cond.condition);
    } catch (const std::exception& e) {
        base::hideProgress();
        error(filterErrorText(QString::fromUtf8(e.what())));
        return false;
    }
    // The mark only goes on once a filter is in force.
    form.textFilter = {true, text.trimmed(), fieldList, caseSensitive, sql->selectSql()};
    form.setWindowTitle(withFilterMark(form.windowTitle()));
    form.UpdateRecordCount();
    // Focus moves to the grid only when the filter left rows to show.
    if (!sql->isEmpty() && form.ActiveGrid)
        form.ActiveGrid->setFocus();
    return true;
}

}  // namespace os::forms
