#pragma once

#include "MavLogGetter.h" // T_LogDataStruct

#include <QAbstractListModel>
#include <QList>

// The flight-log list of the flight-control payload: two columns, the log's
// time and its size. GUI thread only.
class LogModel : public QAbstractListModel
{
public:
    explicit LogModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clearData();
    void addData(T_LogDataStruct row);

    // The row's fields for an index that names an existing row; an invalid
    // value otherwise.
    QVariant idAt(const QModelIndex& index) const;
    QVariant timeAt(const QModelIndex& index) const;
    QVariant sizeAt(const QModelIndex& index) const;

private:
    bool HasRow(const QModelIndex& index) const;

    QList<T_LogDataStruct> rows;
};
