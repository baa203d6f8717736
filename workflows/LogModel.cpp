/*
 * Holds the flight-log rows in a list and shows them as a two-column table: column 0 is the log's
 * time in local date and time, column 1 its size. Rows only grow through addData, which appends
 * one at the end with insert notifications, or all go at once through clearData's model reset.
 * idAt, timeAt and sizeAt read a row's raw fields back for an index that a view hands over.
 */
#include "LogModel.h"

#include "HostUtils.h"

#include <QCoreApplication>
#include <QDateTime>

LogModel::LogModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int LogModel::rowCount(const QModelIndex& parent) const
{
    // A table: its cells have no children.
    if (parent.isValid())
        return 0;
    return int(rows.size());
}

int LogModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Column 0 is the time and column 1 the size; data() and flags() accept exactly these two.
    return 2;
}

QVariant LogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Display and edit roles give the same text; an index past the last row or beyond column 1
    // yields the string indexError rather than an invalid value.
    if (index.row() >= rowCount() || index.column() > 1)
        return QStringLiteral("indexError");
    const T_LogDataStruct& row = rows.at(index.row());
    // time_utc is read as seconds since the epoch and shown in the machine's local time, so one
    // row reads differently in different zones.
    if (index.column() == 0)
        return QDateTime::fromSecsSinceEpoch(row.time_utc, Qt::LocalTime)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return FormatFileSize(row.size);
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get a fixed text for every role; horizontal ones give a caption only for
    // the display role, and any section other than 0 is named as the size.
    if (orientation == Qt::Vertical)
        return QStringLiteral("only support horizontal");
    if (role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? QCoreApplication::translate("QObject", "日志时间")
                        : QCoreApplication::translate("QObject", "日志大小");
}

Qt::ItemFlags LogModel::flags(const QModelIndex& index) const
{
    if (index.column() == 0 || index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}

void LogModel::clearData()
{
    beginResetModel();
    rows.clear();
    endResetModel();
}

void LogModel::addData(T_LogDataStruct row)
{
    const int n = int(rows.size());
    // Announcing the one new row at index n, the current count, lets attached views add it without
    // a reset.
    beginInsertRows(QModelIndex(), n, n);
    rows.append(row);
    endInsertRows();
}

bool LogModel::HasRow(const QModelIndex& index) const
{
    // An index from another model, such as a proxy over this one, names no row here and gives
    // invalid values.
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < rows.size();
}

QVariant LogModel::idAt(const QModelIndex& index) const
{
    // The id comes back as int, and the time and size as uint.
    return HasRow(index) ? QVariant(int(rows.at(index.row()).id)) : QVariant();
}

QVariant LogModel::timeAt(const QModelIndex& index) const
{
    return HasRow(index) ? QVariant(uint(rows.at(index.row()).time_utc)) : QVariant();
}

QVariant LogModel::sizeAt(const QModelIndex& index) const
{
    return HasRow(index) ? QVariant(uint(rows.at(index.row()).size)) : QVariant();
}
