/*
 * Runs the list-window searches over the db::Dataset named in a ListSearchContext: locating the
 * first row whose sort field starts with a text, and scanning forward row by row for a match,
 * wrapping to the first row after a confirmation. Quick and incremental searches first let the
 * context save pending edits, then either locate or scan. An AfterScrollPause covers each run of
 * cursor moves, and FindNext also freezes the views while it moves. Small helpers add, test and
 * cut the filter mark in a caption.
 */
#include "forms/listsearch.h"

#include <QApplication>
#include <QWidget>

#include "db/datamodule.h"
#include "db/dataset.h"
#include "db/datasetscrollpause.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/field.h"
#include "base/searchquery.h"
#include "base/interaction.h"
#include "forms/pratabelaenv.h"

namespace os::forms {

namespace {

// Freezes the dataset's views for the life of the object.
class FreezeViews {
public:
    // Disables the views on construction and enables them in the destructor, so they come back
    // even when a confirmation returns early or an exception leaves the scope.
    explicit FreezeViews(db::Dataset& ds) : ds_(ds) { ds_.disableControls(); }
    ~FreezeViews() { ds_.enableControls(); }
    // Not copyable, so each disableControls is matched by exactly one enableControls.
    FreezeViews(const FreezeViews&) = delete;
    FreezeViews& operator=(const FreezeViews&) = delete;

private:
    db::Dataset& ds_;
};

bool rowMatches(const ListSearchContext& c, db::Dataset& ds, const QString& text, const base::SearchQuery& all,
                bool allTextFields)
{
    bool found = false;
    // In all-fields mode only String fields are tried, with the parsed query, and the first match
    // stops the loop.
    if (allTextFields) {
        for (const db::Field* f : ds.fields()) {
            if (f->type() == db::FieldType::String && all.matches(f->asString())) {
                found = true;
                break;
            }
        }
    } else if (const db::Field* f = c.sortField.isEmpty() ? nullptr : ds.findField(c.sortField)) {
        // The sort field is tried with the plain rule on the raw text; an empty or unknown sort
        // field leaves found false.
        found = base::SearchQuery::parsePlain(text).matches(f->asString());
    }
    // Comments are searched only after no field matched, and only when the callback is set.
    if (!found && c.searchComments)
        found = c.searchComments(ds, text);
    return found;
}

bool confirmSave(const ListSearchContext& c)
{
    // An empty callback counts as agreement to go on.
    return !c.confirmSave || c.confirmSave();
}

bool locateOnSortField(const ListSearchContext& c, const QString& text)
{
    if (c.sortField.isEmpty())
        return false;
    // An exception from the locate counts as no match.
    try {
        return locateStartsWith(*c.dataset, c.sortField, text);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

QString findEndOfTableQuestion()
{
    return QStringLiteral("Kraj tabele. \r\nZelite li trazenje od pocetka ?");
}

QString findEndOfListQuestion()
{
    return QStringLiteral("Kraj sifarnika. \r\nZelite li pretrazivanje od pocetka ?");
}

void searchBeep()
{
    QApplication::beep();
}

bool locateStartsWith(db::Dataset& dataset, const QString& field, const QString& text)
{
    // An inactive dataset or unknown field returns false without calling locate.
    if (!dataset.isActive() || !dataset.findField(field))
        return false;
    db::LocateOptions o;
    o.caseInsensitive = true;
    o.partialKey = true;
    // The partial-key and case-insensitive options together give the starts-with rule ignoring
    // case.
    return dataset.locate(field, {fb::Value{text.toStdString()}}, o);
}

bool findNext(const ListSearchContext& context, const QString& text, bool allTextFields)
{
    db::Dataset* ds = context.dataset;
    if (!ds || !ds->isActive())
        return false;
    const QString s = text.trimmed();
    // Read before the cursor moves, so that a faulty text leaves the list as it was.
    const base::SearchQuery query = base::SearchQuery::parse(s);
    // The grammar only governs all-fields mode, so a faulty text blocks only that mode.
    if (allTextFields && !query.isValid()) {
        base::Interaction::current().message(base::MessageKind::Error, query.error());
        return false;
    }

    db::AfterScrollPause pause(*ds);
    bool found = false;
    {
        FreezeViews freeze(*ds);
        // The scan begins at the row after the current one, so the current row is not tried until
        // the scan wraps round to it.
        ds->next();
        if (ds->eof()) {
            // Declining returns at once; the freeze's destructor still re-enables the views.
            if (!base::Interaction::current().confirm(findEndOfTableQuestion()))
                return false;
            ds->first();
        }
        // Each time the end is reached the user is asked again, so a text that matches nowhere
        // keeps cycling until the user declines.
        while (!ds->isEmpty()) {
            if (rowMatches(context, *ds, s, query, allTextFields)) {
                found = true;
                break;
            }
            ds->next();
            if (ds->eof()) {
                if (!base::Interaction::current().confirm(findEndOfListQuestion()))
                    break;
                ds->first();
            }
        }
    }
    pause.finish();
    return found;
}

bool quickSearch(const ListSearchContext& context, const QString& text, bool allText, bool incremental,
                 bool allFieldsParameter)
{
    const QString s = text.trimmed();
    // While the incremental search is on, Enter does nothing.
    if (s.isEmpty() || incremental || !context.dataset || !context.dataset->isActive())
        return false;
    db::AfterScrollPause pause(*context.dataset);
    // If the user refuses the save question, no search is done.
    if (!confirmSave(context))
        return false;
    bool found = false;
    if (allText) {
        // FindNext is given allFieldsParameter, so with "trazi_kr" not 0 it scans only the sort
        // field with the plain rule.
        found = findNext(context, s, allFieldsParameter);
    } else if (!context.sortField.isEmpty()) {
        found = locateOnSortField(context, s);
        if (!found)
            searchBeep();
        else if (context.grid)
            context.grid->setFocus();
    } else {
        searchBeep();  // no sort column to search on
    }
    pause.finish();
    return found;
}

bool incrementalSearch(const ListSearchContext& context, const QString& text, bool allText)
{
    // The incremental search never runs in all-text mode.
    if (allText || !context.dataset || !context.dataset->isActive())
        return false;
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    db::AfterScrollPause pause(*context.dataset);
    if (!confirmSave(context))
        return false;
    bool found = false;
    if (!context.sortField.isEmpty()) {
        found = locateOnSortField(context, s);
        if (!found)
            searchBeep();
    }
    pause.finish();
    return found;
}

bool searchAllFieldsParameter()
{
    db::DbContext* cx = formContext();
    // With no context, all text fields are searched.
    if (!cx)
        return true;
    try {
        // Read failures also count as the all-fields answer.
        return db::parameterInt(db::readParameter(*cx, "trazi_kr"), 0) == 0;
    } catch (const std::exception&) {
        return true;
    }
}

bool hasFilterMark(const QString& caption)
{
    return caption.contains(QLatin1String(kFilterMark));
}

QString withFilterMark(const QString& caption)
{
    const QString t = caption.trimmed();
    // The caption is trimmed and the mark added only once, e.g. "Kupci " becomes "Kupci [Filter]",
    // and applying it again leaves that unchanged.
    return hasFilterMark(t) ? t : t + QLatin1String(kFilterMark);
}

QString withoutFilterMark(const QString& caption)
{
    const int at = caption.indexOf(QLatin1String(kFilterMark));
    // Everything from the first mark on is cut, e.g. "Kupci [Filter]" gives "Kupci".
    return at < 0 ? caption : caption.left(at);
}

}  // namespace os::forms
