/*
 * Turns a theme name into an application-wide Qt style and palette. "OfficeXP" uses Fusion with a
 * light palette, "Stripes" uses the Windows style with a grey one, and "Default" returns to the
 * style the platform had at first, with that style's standard palette. The first call of
 * applyTheme captures that platform style before anything is changed.
 */
#include "shell/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace os::shell {

namespace {

// The style the platform chose before any theme was applied; "Default"
// returns to it.
QString platformStyle()
{
    // The static is initialised on the first call only, so later calls keep returning the style
    // seen then, even after setStyle has replaced it.
    static const QString name = QApplication::style() ? QApplication::style()->name() : QString();
    return name;
}

void setStyle(const QString& name)
{
    // Creating the style anew is skipped when it is already in use; names are compared
    // case-insensitively, so "fusion" matches "Fusion".
    if (QApplication::style() && QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0)
        return;
    // An unknown style name makes the factory return null, and the current style stays.
    if (QStyle* style = QStyleFactory::create(name))
        QApplication::setStyle(style);
}

// Light, with the blue selection of the office look.
QPalette officePalette()
{
    // The one-colour constructor derives every role from this colour; only the roles set below are
    // overridden.
    QPalette p(QColor(0xEE, 0xED, 0xE5));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF4, 0xEE));
    p.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Button, QColor(0xE1, 0xE6, 0xF6));
    return p;
}

// Grey window with clearly striped lists.
QPalette stripesPalette()
{
    QPalette p(QColor(0xD4, 0xD0, 0xC8));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xE4, 0xE8, 0xD8));
    p.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

}  // namespace

QStringList themeNames()
{
    return {QStringLiteral("OfficeXP"), QStringLiteral("Default"), QStringLiteral("Stripes")};
}

QString applyTheme(const QString& name)
{
    platformStyle();  // remember it before the first change
    // Any other name, e.g. "Blue" or an empty string, falls back to OfficeXP, and that name is
    // what the caller gets back to store.
    const QString theme = themeNames().contains(name) ? name : QStringLiteral("OfficeXP");
    if (theme == QLatin1String("Default")) {
        setStyle(platformStyle());
        // The style's own standard palette undoes a custom palette left by an earlier theme.
        QApplication::setPalette(QApplication::style()->standardPalette());
    } else if (theme == QLatin1String("Stripes")) {
        setStyle(QStringLiteral("Windows"));
        QApplication::setPalette(stripesPalette());
    } else {
        setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(officePalette());
    }
    return theme;
}

}  // namespace os::shell
