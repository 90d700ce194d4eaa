#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace os::db {
class Dataset;
}

// Finding rows in a list window: the quick search on the sort column, the
// incremental search while typing, the scan over the text fields (FindNext)
// and the server-side text filter. Messages and questions go through
// base::Interaction, so tests answer them without windows.

namespace os::forms {

class TpraTabela;

// What a search acts on.
struct ListSearchContext {
    db::Dataset* dataset = nullptr;
    // Gets the focus after a quick-search hit; may be empty.
    QWidget* grid = nullptr;
    // Name of the field of the current sort entry; empty when there is none.
    QString sortField;
    // The list form's SaveChanges with the silent flag off; empty: nothing to save.
    std::function<bool()> confirmSave;
    // Searches the comments of the dataset's current row with the whole text
    // ("U svim txt poljima + komentarima"); empty when that option is off.
    std::function<bool(db::Dataset& row, const QString& text)> searchComments;
};

// The context of a list form: its active source and grid, its sort entry,
// its SaveChanges and the comment option of its advanced-search window.
ListSearchContext searchContextOf(TpraTabela& form);

// The questions FindNext asks at the end of the data.
QString findEndOfTableQuestion();    // the first move ran past the end
QString findEndOfListQuestion();     // the scan reached the end

// The "no match" beep (500 Hz for 500 ms where the platform can).
void searchBeep();

// Moves to the first row whose field starts with text, ignoring case
// (reading further rows on demand). False, with the cursor where it was,
// when no row does or the field is unknown.
bool locateStartsWith(db::Dataset& dataset, const QString& field, const QString& text);

// FindNext: scans from the row after the current one. With allTextFields
// every text field is tried with the search grammar; otherwise only the sort
// field, with the plain rule. Asks to start again at the first row when the
// end is reached; an open quote shows the grammar error and finds nothing.
// The view is frozen while the cursor moves and the after-scroll hook is
// run once afterwards, not for every row passed.
bool findNext(const ListSearchContext& context, const QString& text, bool allTextFields);

// Enter in the search box. Does nothing (and returns false) for a blank text
// or while the incremental search is on. With "U svim tekst poljima"
// (allText) FindNext runs over all text fields when allFieldsParameter
// ("trazi_kr" = 0), else over the sort field; otherwise the sort field is
// located by the text's start: a hit focuses the grid, a miss beeps.
// Returns whether a row was found (LastSearchFound).
bool quickSearch(const ListSearchContext& context, const QString& text, bool allText, bool incremental,
                 bool allFieldsParameter);

// A change of the search box while the incremental search is on: the sort
// field is located by the text's start (unless allText); the focus stays.
bool incrementalSearch(const ListSearchContext& context, const QString& text, bool allText);

// Whether "trazi_kr" asks for all text fields (0, also when it cannot be read).
bool searchAllFieldsParameter();

// The filter mark of a list form's caption.
inline constexpr const char* kFilterMark = " [Filter]";
bool hasFilterMark(const QString& caption);
QString withFilterMark(const QString& caption);
QString withoutFilterMark(const QString& caption);

// ApplyTextFilter of the list form: an empty text removes a filter (when the
// caption carries the mark); otherwise the condition over fields (all text
// fields when empty; several origins or one field name as
// db::buildSearchCondition takes them) is added to BaseSelectSql and the
// list reopened. Case sensitivity and the "?" display come from the form's
// advanced-search window when it has one.
void applyTextFilter(TpraTabela& form, const QString& text, const QStringList& fields = {});

// The same with explicit options (the advanced-search window's "Filtriraj").
// Returns false when nothing was filtered (refused, an error, no condition).
bool applyTextFilter(TpraTabela& form, const QString& text, const QString& fieldList, bool caseSensitive,
                     bool showSql);

// Removes a filter: BaseSelectSql (or base when given) back, reopened, the
// mark cut from the caption, the record count updated. Does nothing when no
// filter is in force (form.textFilter); a list rebuilt since the filter was
// set no longer carries it and only loses the mark.
void removeTextFilter(TpraTabela& form, const QString& base = {});

}  // namespace os::forms
