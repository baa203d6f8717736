#pragma once

// Small file helpers shared by the tests.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace TestFiles {

// Repeatable pseudo-random content.
inline QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QVector<quint32> words((size + 3) / 4);
    generator.fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), size);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Sets each of `values` in an INI file, the way the program's settings are kept.
inline bool WriteSettings(const QString& path, const QVariantMap& values)
{
    QSettings settings(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// A missing or unreadable file reads as a marker that never equals real
// content, so a comparison with an expected empty file cannot pass by accident.
inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace TestFiles
