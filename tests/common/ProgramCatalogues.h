#pragma once

// The program's catalogues as a running program has them: ours and Qt's
// Chinese ones installed at start, until a window switches to English. For
// tests of the window that read its texts.
//
//     void initTestCase() { QVERIFY2(ProgramCatalogues::Install(), ...); }
//     void cleanupTestCase() { ProgramCatalogues::Remove(); }
//     void init() { QVERIFY(ProgramCatalogues::Restart()); }

#include "StartUp.h"

#include <QCoreApplication>
#include <QString>

namespace ProgramCatalogues {

// Whether both Chinese catalogues could be loaded; ours is installed either
// way. Qt's comes from the Debian package qttranslations5-l10n.
inline bool Install()
{
    const bool ours = appTranslator.load(QStringLiteral(":/Chinese.qm"));
    QCoreApplication::installTranslator(&appTranslator);
    return ours && LoadQtCatalogue(true);
}

inline void Remove()
{
    QCoreApplication::removeTranslator(&appTranslator);
    (void)LoadQtCatalogue(false);
}

// As a new process starts: Chinese, whatever the last window switched to.
inline bool Restart()
{
    return appTranslator.load(QStringLiteral(":/Chinese.qm")) && LoadQtCatalogue(true);
}

} // namespace ProgramCatalogues
