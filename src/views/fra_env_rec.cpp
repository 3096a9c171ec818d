#include "views/fra_env_rec.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
TfraFunctionBase* g_instance = nullptr;
}

const TFunctionViewClass TfraEnvRec::ViewClass = {&TfraEnvRec::staticMetaObject, &TfraEnvRec::GetInstance};

TfraEnvRec::TfraEnvRec(QWidget* viewArea, TSpeedButton* button) : TfraFunctionBase(viewArea, button) {
    setObjectName(QStringLiteral("fraEnvRec"));
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(QStringLiteral("温湿度记录"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}

TfraEnvRec::~TfraEnvRec() {
    if (g_instance == this)
        g_instance = nullptr;
}

TfraFunctionBase* TfraEnvRec::GetInstance(QWidget* viewArea, TSpeedButton* button) {
    return GetViewInstance<TfraEnvRec>(g_instance, viewArea, button);
}
