/*
 * Decides whether a bare file name is a prefix followed by four dot-separated two-digit groups and
 * ".bin", for a given prefix or for the prefix of a registered model.
 */
#include "FirmwarePattern.h"

#include "ModelTable.h"

#include <QRegularExpression>

bool MatchesFirmwarePattern(const char* prefix, const QString& fileName)
{
    // The prefix is escaped, so it matches literally: for example, prefix "AB" accepts
    // "AB01.02.03.04.bin" but rejects "AB1.02.03.04.bin".
    const QString pattern = QStringLiteral("^%1(\\d{2})(?:\\.\\d{2}){3}\\%2$")
                                .arg(QRegularExpression::escape(QString::fromLatin1(prefix)), QStringLiteral(".bin"));
    const QRegularExpression expression(pattern);
    return expression.match(fileName).hasMatch();
}

bool MatchesModelFirmwarePattern(int index, const QString& fileName)
{
    const ModelFacts* model = FindModel(index);
    return model && model->firmwarePrefix && MatchesFirmwarePattern(model->firmwarePrefix, fileName);
}
