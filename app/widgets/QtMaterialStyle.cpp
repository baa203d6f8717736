/*
 * Keeps one style for the whole application, and that style owns its theme: instance() creates it
 * on first call under the application object, setTheme swaps in a new theme and deletes the old
 * one, and themeColor reads through the current theme.
 */
#include "QtMaterialStyle.h"

#include "QtMaterialTheme.h"

#include <QCoreApplication>

QtMaterialStyle::QtMaterialStyle()
{
    setTheme(new QtMaterialTheme);
}

QtMaterialStyle& QtMaterialStyle::instance()
{
    // A QPointer becomes null if the application object deletes the style, so the next call
    // creates a fresh one.
    static QPointer<QtMaterialStyle> style;
    if (!style) {
        style = new QtMaterialStyle;
        style->setParent(QCoreApplication::instance());
    }
    return *style;
}

void QtMaterialStyle::setTheme(QtMaterialTheme* theme)
{
    // Ignoring the current theme stops it from being deleted and then kept.
    if (!theme || theme == m_theme)
        return;
    delete m_theme;
    m_theme = theme;
    m_theme->setParent(this);
}

QColor QtMaterialStyle::themeColor(const QString& key) const
{
    return m_theme ? m_theme->getColor(key) : QColor();
}
