#pragma once

#include "views/fra_function_base.h"

// The "温湿度记录" function view.
class TfraEnvRec : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraEnvRec(QWidget* viewArea, TSpeedButton* button);
    ~TfraEnvRec() override;

    static TfraFunctionBase* GetInstance(QWidget* viewArea, TSpeedButton* button);
    static const TFunctionViewClass ViewClass;
};
