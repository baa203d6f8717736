#include "Ui_onlineDialog.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

void Ui_onlineDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("onlineDialog"));
    dialog->resize(517, 569);
    // The labels and the button; the table keeps the default font.
    QFont large;
    large.setPointSize(16);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(50, 20, 50, 15);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(12);

    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->setFont(large);
    horizontalLayout->addWidget(label);

    lb_payload = new QLabel(dialog);
    lb_payload->setObjectName(QStringLiteral("lb_payload"));
    lb_payload->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lb_payload->setFont(large);
    horizontalLayout->addWidget(lb_payload);

    pb_refresh = new QPushButton(dialog);
    pb_refresh->setObjectName(QStringLiteral("pb_refresh"));
    pb_refresh->setFont(large);
    horizontalLayout->addWidget(pb_refresh);

    verticalLayout->addLayout(horizontalLayout);

    tw = new QTableWidget(dialog);
    tw->setObjectName(QStringLiteral("tw"));
    tw->setColumnCount(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        tw->setHorizontalHeaderItem(column, new QTableWidgetItem());
    tw->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tw->setSelectionBehavior(QAbstractItemView::SelectRows);
    tw->setSortingEnabled(false);
    // The release notes break onto more lines, whole words kept, rather than
    // running out of sight. The dialog sets the column widths itself
    // (onlineDialog::FitColumns): the notes columns share the width that
    // version and time leave, but never get narrower than their longest word.
    tw->setWordWrap(true);
    tw->setTextElideMode(Qt::ElideNone);
    tw->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tw->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalLayout->addWidget(tw);

    lb_payload_2 = new QLabel(dialog);
    lb_payload_2->setObjectName(QStringLiteral("lb_payload_2"));
    lb_payload_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lb_payload_2->setAlignment(Qt::AlignCenter);
    lb_payload_2->setFont(large);
    verticalLayout->addWidget(lb_payload_2);

    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_onlineDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    label->setText(tr("当前设备："));
    lb_payload->setText(QStringLiteral("NULL"));
    pb_refresh->setText(tr("刷新"));
    // The notes columns are named by their language; "English" reads the
    // same in both.
    const QStringList headers = {tr("固件版本"), tr("中文说明"), QStringLiteral("English"),
                                 tr("固件时间"), tr("固件路径")};
    for (int column = 0; column < ColumnCount; ++column)
        tw->horizontalHeaderItem(column)->setText(headers.at(column));
    lb_payload_2->setText(tr("双击固件开始更新"));
}
