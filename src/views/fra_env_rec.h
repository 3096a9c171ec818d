#pragma once

#include "shell/fra_function_base.h"

// The "温湿度记录" function view.
class TfraEnvRec : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraEnvRec(TfrmMain* main, TSpeedButton* button);
    ~TfraEnvRec() override;

    static TfraFunctionBase* GetInstance(TfrmMain* main, TSpeedButton* button);
    static const TFunctionViewClass ViewClass;
};
