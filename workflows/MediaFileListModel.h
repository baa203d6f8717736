#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <cstdint>

// The names of the audio files stored on one music device, one per row, over
// a list that the main window owns (one list per music device). The list
// and the edit role hold each name as the device gave it; the display role
// shows its hidden characters written out (FileNames::Shown). GUI thread
// only; the controllers reach the three slots through queued connections.
class MediaFileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // `files` is not owned and must outlive the model.
    MediaFileListModel(QObject* parent, QStringList* files);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Replaces a row's name. Nothing in the program edits rows (see flags());
    // an index outside the list changes nothing and reports false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void addData(QString name);
    // Removes a row the device confirmed as deleted; an index past the end
    // changes nothing.
    void delData_index(uint8_t index);
    void clearData();

private:
    QStringList* files;
};
