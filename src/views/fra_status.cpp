#include "views/fra_status.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
TfraFunctionBase* g_instance = nullptr;
}

const TFunctionViewClass TfraStatus::ViewClass = {&TfraStatus::staticMetaObject, &TfraStatus::GetInstance};

TfraStatus::TfraStatus(TfrmMain* main, TSpeedButton* button) : TfraFunctionBase(main, button) {
    setObjectName(QStringLiteral("fraStatus"));
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(QStringLiteral("系统状态"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}

TfraStatus::~TfraStatus() {
    if (g_instance == this)
        g_instance = nullptr;
}

TfraFunctionBase* TfraStatus::GetInstance(TfrmMain* main, TSpeedButton* button) {
    return GetViewInstance<TfraStatus>(g_instance, main, button);
}
