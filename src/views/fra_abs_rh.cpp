#include "views/fra_abs_rh.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
TfraFunctionBase* g_instance = nullptr;
}

const TFunctionViewClass TfraAbsRH::ViewClass = {&TfraAbsRH::staticMetaObject, &TfraAbsRH::GetInstance};

TfraAbsRH::TfraAbsRH(QWidget* viewArea, TSpeedButton* button) : TfraFunctionBase(viewArea, button) {
    setObjectName(QStringLiteral("fraAbsRH"));
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(QStringLiteral("绝对湿度表"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}

TfraAbsRH::~TfraAbsRH() {
    if (g_instance == this)
        g_instance = nullptr;
}

TfraFunctionBase* TfraAbsRH::GetInstance(QWidget* viewArea, TSpeedButton* button) {
    return GetViewInstance<TfraAbsRH>(g_instance, viewArea, button);
}
