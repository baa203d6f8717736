#include "MediaFileListModel.h"

#include "FileNames.h"

MediaFileListModel::MediaFileListModel(QObject* parent, QStringList* files)
    : QAbstractListModel(parent)
    , files(files)
{
}

int MediaFileListModel::rowCount(const QModelIndex& parent) const
{
    // A list: its rows have no children, or a view would nest the list in
    // every row.
    if (parent.isValid())
        return 0;
    return files ? int(files->size()) : 0;
}

QVariant MediaFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.row() >= rowCount() || index.column() != 0)
        return QStringLiteral("indexError");
    // The device chose the name: a separator or a bidirectional control in
    // it would draw the row as two, or as another name.
    if (role == Qt::DisplayRole)
        return FileNames::Shown(files->at(index.row()));
    return files->at(index.row());
}

bool MediaFileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() != 0)
        return false;
    (*files)[index.row()] = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags MediaFileListModel::flags(const QModelIndex& index) const
{
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}

void MediaFileListModel::addData(QString name)
{
    if (!files)
        return;
    const int row = int(files->size());
    beginInsertRows(QModelIndex(), row, row);
    files->append(name);
    endInsertRows();
}

void MediaFileListModel::delData_index(uint8_t index)
{
    if (!files || int(index) >= files->size())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    files->removeAt(index);
    endRemoveRows();
}

void MediaFileListModel::clearData()
{
    if (!files)
        return;
    beginResetModel();
    files->clear();
    endResetModel();
}
