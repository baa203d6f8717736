#include "Ui_musicUploadWidget.h"

#include "QtMaterialRaisedButtonOvu.h"

#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QtMaterialRaisedButtonOvu* FormButton(QWidget* window, const char* name)
{
    auto* button = new QtMaterialRaisedButtonOvu(window);
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    button->setMinimumHeight(40);
    // Mixed case in the window's font, like every button of the main window:
    // a font that sets only the size replaces the kit's upper-case one.
    QFont font;
    font.setPointSize(button->font().pointSize());
    button->setFont(font);
    return button;
}

} // namespace

void Ui_musicUploadWidget::setupUi(QWidget* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("musicUploadWidget"));
    window->resize(589, 366);

    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(40, 20, 40, 25);

    musicList = new QListWidget(window);
    musicList->setObjectName(QStringLiteral("musicList"));
    verticalLayout->addWidget(musicList);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(20);
    const QMargins defaults = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(defaults.left(), 6, defaults.right(), 6);

    pb_delete = FormButton(window, "pb_delete");
    pb_delete->setMaximumWidth(120);
    horizontalLayout->addWidget(pb_delete);
    pb_addsong = FormButton(window, "pb_addsong");
    horizontalLayout->addWidget(pb_addsong);
    pb_start = FormButton(window, "pb_start");
    horizontalLayout->addWidget(pb_start);

    verticalLayout->addLayout(horizontalLayout);

    retranslateUi(window);
    QMetaObject::connectSlotsByName(window);
}

void Ui_musicUploadWidget::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QStringLiteral("Form"));
    pb_delete->setText(tr("删除选中"));
    // Narrow in Chinese, but never narrower than the caption of the language
    // in use: the English one would be cut short at 120.
    pb_delete->setMaximumWidth(qMax(120, pb_delete->sizeHint().width()));
    pb_addsong->setText(tr("添加文件"));
    pb_start->setText(tr("开始上传"));
}
