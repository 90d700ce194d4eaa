/*
 * Saves a window's filter controls as text lines and puts them back. collectControl walks the
 * widget tree depth-first and dispatches on control type. It writes "name@visible@value" lines,
 * toolbar actions as "name@enabled@checked" and check list items as "name@index@True/False", with
 * an empty line before tab widgets, date frames and group boxes. ApplyFilterValues splits each
 * line into name, first and value, finds the control by object name, sets it, and fires activated
 * or clicked where handlers must run. The remaining functions read and write these lines as files,
 * tint filter controls that hold a value, and build the folders and file names they are kept
 * under.
 */
#include "forms/filtervalues.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QWidgetAction>

#include "forms/framedatumi.h"
#include "platform/settings.h"

namespace os::forms {

namespace {

// Writing and reading share this format, so changing it makes dates in existing files fail to
// parse, and those lines are then skipped.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QString visibleText(const QWidget* w)
{
    return boolText(!w->isHidden());
}

// A lookup box: its entries carry keys (the first, empty entry none).
bool isLookup(const QComboBox* c)
{
    // Any item with data makes the box a lookup, so a first entry without data still counts as
    // part of a lookup once another entry has a key.
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).isValid())
            return true;
    return false;
}

// A check list whose items behave as radio buttons (exactly one checked).
bool isRadioList(const QListWidget* l)
{
    // A dynamic property set by whoever builds the list; without it the list is written item by
    // item.
    return l->property("radioStyle").toBool();
}

void collectControl(QWidget* w, QStringList& lines);

// Only direct children are visited here; depth comes from collectControl calling back in for
// containers. Top-level windows among the children are left out.
void collectChildren(QWidget* container, QStringList& lines)
{
    for (QObject* o : container->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            collectControl(w, lines);
}

void collectControl(QWidget* w, QStringList& lines)
{
    const QString name = w->objectName();
    // This toolbar and everything on it is left out of the file.
    if (name == QLatin1String("barDugmici"))
        return;
    // Tested first so the frame is written as one unit with its two dates rather than walked as a
    // container; an unnamed frame writes nothing at all.
    if (auto* frame = qobject_cast<TFrameDatumi*>(w)) {
        if (name.isEmpty())
            return;
        lines << QString() << name + u'@' + visibleText(w);
        // An invalid date is written as an empty value, which ApplyFilterValues turns back into an
        // invalid date.
        const QString from = frame->odDana().isValid() ? frame->odDana().toString(kDateFormat) : QString();
        const QString to = frame->doDana().isValid() ? frame->doDana().toString(kDateFormat) : QString();
        lines << name + QStringLiteral(".dtpOdDana@") + visibleText(frame->dtpOdDana) + u'@' + from;
        lines << name + QStringLiteral(".dtpDoDana@") + visibleText(frame->dtpDoDana) + u'@' + to;
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // The value is the current tab index; every page is walked for its controls, whether shown
        // or not.
        lines << QString() << name + u'@' + visibleText(w) + u'@' + QString::number(tabs->currentIndex());
        for (int i = 0; i < tabs->count(); ++i)
            collectChildren(tabs->widget(i), lines);
        return;
    }
    // The toolbar's own line is written only when it is named, and a hidden toolbar's contents are
    // skipped entirely.
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
        if (!name.isEmpty())
            lines << name + u'@' + visibleText(w);
        if (w->isHidden())
            return;
        for (QAction* a : bar->actions()) {
            // Widgets placed through QWidgetAction are collected as controls. For other actions a
            // named non-button widget is collected, and otherwise the action itself is written.
            if (auto* host = qobject_cast<QWidgetAction*>(a)) {
                if (QWidget* hosted = bar->widgetForAction(host))
                    collectControl(hosted, lines);
            } else if (QWidget* hosted = bar->widgetForAction(a); hosted && !hosted->objectName().isEmpty() &&
                                                                   !qobject_cast<QAbstractButton*>(hosted)) {
                collectControl(hosted, lines);
            } else if (!a->isSeparator() && !a->objectName().isEmpty()) {
                // Action lines hold the enabled and checked states in place of visibility and
                // value; ApplyFilterValues reads them back when no widget has that name.
                lines << a->objectName() + u'@' + boolText(a->isEnabled()) + u'@' + boolText(a->isChecked());
            }
        }
        return;
    }
    // Unnamed widgets cannot be found again by name, so they write nothing. Plain ones are walked
    // as transparent containers, but edits, spin boxes and combo boxes are not, since their inner
    // parts are internal editors.
    if (name.isEmpty()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QComboBox*>(w))
            collectChildren(w, lines);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        lines << name + u'@' + visibleText(w) + u'@' + e->text();
        return;
    }
    // QDateEdit is a spin box too, so it is tested before QAbstractSpinBox to store a formatted
    // date rather than its display text.
    if (auto* d = qobject_cast<QDateEdit*>(w)) {
        lines << name + u'@' + visibleText(w) + u'@' + d->date().toString(kDateFormat);
        return;
    }
    if (auto* sp = qobject_cast<QAbstractSpinBox*>(w)) {
        lines << name + u'@' + visibleText(w) + u'@' + sp->text();
        return;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Lookup boxes store the current entry's key, which is empty for an entry without data;
        // other boxes store the index, so reordering entries changes what a saved index selects.
        const QString value = isLookup(c) ? c->currentData().toString() : QString::number(c->currentIndex());
        lines << name + u'@' + visibleText(w) + u'@' + value;
        return;
    }
    if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        // QCheckBox is tested before QAbstractButton. It stores checked as 1, partial as 2 and
        // unchecked as 0; when applied, "0" and "1" are read back and anything else becomes
        // partial.
        const int state = cb->checkState() == Qt::Checked ? 1 : cb->checkState() == Qt::PartiallyChecked ? 2 : 0;
        lines << name + u'@' + visibleText(w) + u'@' + QString::number(state);
        return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Radio and tool buttons: checked 1, else 0; plain buttons hold nothing.
        if (b->isCheckable())
            lines << name + u'@' + visibleText(w) + u'@' + QString::number(b->isChecked() ? 1 : 0);
        return;
    }
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (isRadioList(l)) {
            // The last checked item wins; -1 is written when none is checked and is then ignored
            // when applied.
            int checked = -1;
            for (int i = 0; i < l->count(); ++i)
                if (l->item(i)->checkState() == Qt::Checked)
                    checked = i;
            lines << name + u'@' + visibleText(w) + u'@' + QString::number(checked);
        } else {
            // A header line is followed by one line per item: a list L of three writes "L@True",
            // then "L@0@True", "L@1@False" and "L@2@False". When applied, the header's "True" is
            // read as an item index, fails to convert, and is skipped.
            lines << name + u'@' + visibleText(w);
            for (int i = 0; i < l->count(); ++i)
                lines << name + u'@' + QString::number(i) + u'@' +
                             boolText(l->item(i)->checkState() == Qt::Checked);
        }
        return;
    }
    // Containers: panels, docks, group boxes.
    if (qobject_cast<QGroupBox*>(w))
        lines << QString();
    // Any other named widget is written with its visibility only, and its children follow.
    lines << name + u'@' + visibleText(w);
    collectChildren(w, lines);
}

void setRadio(QListWidget* l, int index)
{
    // Unchecks every other item, so at most the chosen one stays checked.
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(i == index ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

QStringList& CollectFilterValues(QWidget* container, QStringList& lines)
{
    // A null container leaves lines unchanged. Lines are appended, not cleared, so several
    // containers can share one list.
    if (container)
        collectChildren(container, lines);
    return lines;
}

void ApplyFilterValues(QWidget* window, const QStringList& lines, LookupValue lookups)
{
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Splits at the first two '@' only, so a value may contain '@': "E@True@a@b" gives name
        // "E", first "True" and value "a@b". A line without '@' is a name alone, with empty first
        // and value.
        const int at = line.indexOf(u'@');
        const QString name = at < 0 ? line : line.left(at);
        const QString rest = at < 0 ? QString() : line.mid(at + 1);
        const int second = rest.indexOf(u'@');
        const QString first = second < 0 ? rest : rest.left(second);
        const QString value = second < 0 ? QString() : rest.mid(second + 1);
        if (name.isEmpty())
            continue;
        bool ok = false;

        // The search is recursive through the window, so a name should be unique there for the
        // intended control to be set.
        QWidget* w = window->findChild<QWidget*>(name);
        // Date-frame lines such as "F.dtpOdDana@True@..." match no widget and are split at the
        // first dot. An empty value passes and sets an invalid date, clearing it; an unknown
        // frame, or a non-empty value that does not parse, is skipped.
        if (!w && name.contains(u'.')) {
            const QString frameName = name.section(u'.', 0, 0);
            const QString edit = name.section(u'.', 1);
            auto* frame = window->findChild<TFrameDatumi*>(frameName);
            const QDate date = QDate::fromString(value, kDateFormat);
            if (!frame || (!date.isValid() && !value.isEmpty()))
                continue;
            if (edit == QLatin1String("dtpOdDana"))
                frame->setOdDana(date);
            else if (edit == QLatin1String("dtpDoDana"))
                frame->setDoDana(date);
            continue;
        }
        if (!w) {
            // For toolbar actions, first holds the enabled flag and value holds the checked flag.
            if (auto* a = window->findChild<QAction*>(name)) {
                a->setEnabled(first == QLatin1String("True"));
                if (a->isCheckable())
                    a->setChecked(value == QLatin1String("True"));
            }
            continue;
        }
        // QDateEdit is tested before the spin boxes for the same reason as when collecting. Values
        // that do not convert leave the control as it is.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(value);
        } else if (auto* d = qobject_cast<QDateEdit*>(w)) {
            const QDate date = QDate::fromString(value, kDateFormat);
            if (date.isValid())
                d->setDate(date);
        } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
            const int v = value.toInt(&ok);
            if (ok)
                sp->setValue(v);
        } else if (auto* dsp = qobject_cast<QDoubleSpinBox*>(w)) {
            const double v = value.toDouble(&ok);
            if (ok)
                dsp->setValue(v);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            int index = -1;
            if (isLookup(c) && lookups == LookupValue::Key) {
                // The key must still be in the list; an empty key is no choice.
                index = value.isEmpty() ? 0 : c->findData(value);
                // When findData does not match the key as stored, the loop compares each key's
                // text form; with duplicate keys the last one wins.
                if (index < 0) {
                    for (int i = 0; i < c->count(); ++i)
                        if (c->itemData(i).isValid() && c->itemData(i).toString() == value)
                            index = i;
                }
            } else {
                // In index mode, and for all non-lookup boxes, the value must be a valid entry
                // index, or the line is skipped.
                const int v = value.toInt(&ok);
                index = ok && v >= 0 && v < c->count() ? v : -1;
            }
            if (index < 0)
                continue;
            c->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, so it is emitted here to run the handlers a
            // user choice would run.
            emit c->activated(index);
        } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            cb->setCheckState(value == QLatin1String("0")   ? Qt::Unchecked
                              : value == QLatin1String("1") ? Qt::Checked
                                                            : Qt::PartiallyChecked);
            // clicked is emitted by hand for the same reason as activated above.
            emit cb->clicked(cb->isChecked());
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            if (isRadioList(l)) {
                const int v = value.toInt(&ok);
                if (ok && v >= 0 && v < l->count())
                    setRadio(l, v);
            } else {
                // Item lines carry the item index in first; the header line's "True" fails to
                // convert here.
                const int item = first.toInt(&ok);
                if (ok && item >= 0 && item < l->count())
                    l->item(item)->setCheckState(value == QLatin1String("True") ? Qt::Checked : Qt::Unchecked);
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->isCheckable() && (value == QLatin1String("0") || value == QLatin1String("1")))
                b->setChecked(value == QLatin1String("1"));
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            const int v = value.toInt(&ok);
            // A missing or out-of-range index selects the first tab rather than leaving the
            // current one.
            tabs->setCurrentIndex(ok && v >= 0 && v < tabs->count() ? v : 0);
        }
        // Visibility of containers is written but not applied.
    }
}

std::optional<QStringList> ReadFilterLines(const QString& fileName)
{
    QFile f(fileName);
    // A file that exists but cannot be opened gives nullopt, just like a missing one.
    if (!f.exists() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList lines;
    QTextStream in(&f);
    // readLine drops line endings, so the lines match what CollectFilterValues produced.
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

int LoadFilterValues(QWidget* window, const QString& fileName)
{
    const auto lines = ReadFilterLines(fileName);
    if (!lines)
        return -1;
    // Applied with the default lookup mode, keys.
    ApplyFilterValues(window, *lines);
    return 0;
}

bool SaveFilterValues(const QStringList& lines, const QString& fileName)
{
    // The folder is created first. QSaveFile replaces the target only on commit, so a failed open
    // or write returns false and leaves any earlier file in place.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    // Lines are joined with newlines, and the last one also ends in a newline.
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

void MarkFilterControls(QWidget* container)
{
    if (!container)
        return;
    const QColor marked = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor normal = QApplication::palette().color(QPalette::Base);
    // findChildren is recursive, so nested controls are tinted too.
    for (QWidget* w : container->findChildren<QWidget*>()) {
        bool active = false;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Skips the internal editors of spin boxes and combo boxes, which would otherwise be
            // tinted as text edits.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            active = !e->text().isEmpty();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // A non-lookup box counts as set from its second entry on, so index 0 is treated as no
            // choice.
            active = isLookup(c) ? c->currentData().isValid() : c->currentIndex() > 0;
        } else {
            continue;
        }
        QPalette p = w->palette();
        p.setColor(QPalette::Base, active ? marked : normal);
        // The button colour is set as well, going back to the application's button colour when the
        // control is not active.
        p.setColor(QPalette::Button, active ? marked : QApplication::palette().color(QPalette::Button));
        w->setPalette(p);
    }
}

QString reportSettingsFolder()
{
    // Used when Qt has no writable config location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config/Osnovna sredstva");
    const QString folder = base + QStringLiteral("/izvestaji");
    QDir().mkpath(folder);
    return folder;
}

namespace {

QString filterFileName(const QString& user, const QString& formName)
{
    // For user "U" and form "F" this gives "Filter_U_F.flt".
    return QStringLiteral("Filter_") + user + u'_' + formName + QStringLiteral(".flt");
}

}  // namespace

QString listFilterFile(const QString& user, const QString& formName)
{
    // Placed in a "Filteri" subfolder next to the per-user settings file; that folder is not
    // created here.
    const QString folder = QFileInfo(platform::Settings::current().location().userFile).absolutePath();
    return folder + QStringLiteral("/Filteri/") + filterFileName(user, formName);
}

QString legacyListFilterFile(const QString& programFolder, const QString& user, const QString& formName)
{
    // Same file name as listFilterFile, under the given program folder.
    return programFolder + QStringLiteral("/Filteri/") + filterFileName(user, formName);
}

}  // namespace os::forms
