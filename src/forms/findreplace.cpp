/*
 * Applies one text rewrite (find and replace, upper case, lower case or removing spaces) to a
 * single text field over every row of a dataset, and builds the confirmation and progress texts
 * for it. findReplaceText decides for each value whether anything changes and returns nullopt if
 * not. runFindReplace relies on that to edit and count only rows that really change. replaced does
 * the find-and-replace work with an escaped regular expression, so the search text is matched
 * literally.
 */
#include "forms/findreplace.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "db/dataset.h"
#include "db/field.h"
#include "base/progress.h"
#include "base/searchquery.h"

namespace os::forms {

namespace {

bool isTextType(db::FieldType type)
{
    return type == db::FieldType::String || type == db::FieldType::Memo;
}

std::optional<QString> replaced(const QString& text, const FindReplaceOptions& o)
{
    // An empty search text never matches, so nothing changes.
    if (o.find.isEmpty())
        return std::nullopt;
    QString pattern = QRegularExpression::escape(o.find);
    // A word is a run of letters, digits and "_"; the found text must not
    // continue one on either side.
    if (o.wordOnly)
        pattern = QStringLiteral(R"((?<![\p{L}\p{N}_]))") + pattern + QStringLiteral(R"((?![\p{L}\p{N}_]))");
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!o.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // With wordOnly, finding "ab" in "ab abc _ab" replaces only the first: "abc" continues with a
    // letter and "_ab" follows an underscore.
    const QRegularExpression re(pattern, flags);

    // Built by hand so that the replacement is taken literally.
    QString out;
    qsizetype from = 0;
    bool any = false;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text between matches, then the replacement unchanged: finding "a" with
        // replacement "\1" in "banana" gives "b\1n\1n\1".
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += o.replacement;
        from = m.capturedEnd();
        any = true;
    }
    if (!any)
        return std::nullopt;
    out += QStringView(text).mid(from);
    // Output equal to the input, as when replacing "x" with "x", counts as no change, so the row
    // is not edited.
    if (out == text)
        return std::nullopt;
    return out;
}

}  // namespace

QStringList findReplaceOperationNames()
{
    return {QStringLiteral("Pronadji i zameni"), QStringLiteral("Prebaci mala slova u velika"),
            QStringLiteral("Prebaci velika slova u mala"), QStringLiteral("Ukloni razmake")};
}

std::optional<QString> findReplaceText(const QString& text, const FindReplaceOptions& options)
{
    switch (options.operation) {
    case FindReplaceOperation::Replace:
        return replaced(text, options);
    case FindReplaceOperation::ToUpper: {
        // Counts as a change only when the case actually differs, so values already in upper case
        // are left alone; the same holds for lower case below.
        const QString up = base::localeUpper(text);
        return up != text ? std::optional<QString>(up) : std::nullopt;
    }
    case FindReplaceOperation::ToLower: {
        const QString low = base::localeLower(text);
        return low != text ? std::optional<QString>(low) : std::nullopt;
    }
    case FindReplaceOperation::RemoveSpaces:
        // Only the plain space character is removed; tabs and other blanks stay.
        if (!text.contains(u' '))
            return std::nullopt;
        return QString(text).remove(u' ');
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

QStringList replaceableFields(const db::Dataset& dataset)
{
    QStringList out;
    for (const db::Field* f : dataset.fields())
        if (f->tag() == 1 && isTextType(f->type()))
            out << f->name();
    return out;
}

QString findReplaceQuestion(const FindReplaceOptions& options, const QString& fieldName)
{
    QString q;
    switch (options.operation) {
    case FindReplaceOperation::Replace:
        q = QStringLiteral("Da li zelite zamenu teksta: \"%1\" tekstom \"%2\"").arg(options.find, options.replacement);
        break;
    case FindReplaceOperation::ToUpper:
        q = QStringLiteral("Da li zelite zamenu malih slova sa velikim");
        break;
    case FindReplaceOperation::ToLower:
        q = QStringLiteral("Da li zelite zamenu velikih slova sa malim");
        break;
    case FindReplaceOperation::RemoveSpaces:
        q = QStringLiteral("Da li zelite uklanjanje razmaka");
        break;
    }
    // Every question ends with the field name and a question mark, which findReplaceProgressText
    // relies on.
    return q + QStringLiteral(" u polju: ") + fieldName + QStringLiteral(" prikazanih podataka?");
}

QString findReplaceProgressText(const QString& question)
{
    QString t = question;
    // Questions without this prefix keep their wording: "Da li zelite uklanjanje razmaka u polju:
    // NAZIV prikazanih podataka?" only has its last character changed, ending in "podataka!".
    t.replace(QStringLiteral("Da li zelite zamenu"), QStringLiteral("Zamena"));
    if (!t.isEmpty())
        t[t.size() - 1] = u'!';
    return t.left(255);
}

int runFindReplace(db::Dataset& dataset, const QString& field, const FindReplaceOptions& options)
{
    db::Field& f = dataset.fieldByName(field);
    // Non-text fields return 0 before any rows are read or progress is shown.
    if (!isTextType(f.type()))
        return 0;

    // Re-enables controls on every exit from the function, exceptions included.
    struct Freeze {
        db::Dataset& ds;
        explicit Freeze(db::Dataset& d) : ds(d) { ds.disableControls(); }
        ~Freeze() { ds.enableControls(); }
    };

    // All rows are fetched before rowCount is passed as the progress maximum, so the count covers
    // every row; controls are disabled only after that.
    dataset.fetchAll();
    Freeze freeze(dataset);
    // Declared after freeze, so it is destroyed first, before controls are re-enabled.
    base::ProgressGuard guard;
    base::showProgress(QStringLiteral("Izmena tekst polja..."),
                     findReplaceProgressText(findReplaceQuestion(options, field)), true, true, 0,
                     dataset.rowCount());
    int changes = 0;
    dataset.first();
    // isEmpty ends the loop at once for a dataset with no rows.
    while (!dataset.isEmpty() && !dataset.eof()) {
        // Lets the progress window's Stop be handled between rows; rows already posted stay
        // changed.
        QCoreApplication::processEvents();
        if (base::progressStopped())
            break;
        if (const auto changed = findReplaceText(f.asString(), options)) {
            if (!dataset.isEditing())
                dataset.edit();
            f.setString(*changed);
            ++changes;
        }
        // Posts after each row, including a row already in edit when the loop reached it, so at
        // most one row is pending at a time.
        if (dataset.isEditing())
            dataset.post();
        base::stepProgress();
        dataset.next();
    }
    // The count is of rows, not of replaced occurrences.
    return changes;
}

}  // namespace os::forms
