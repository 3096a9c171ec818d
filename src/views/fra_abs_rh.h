#pragma once

#include "shell/fra_function_base.h"

// The "绝对湿度表" function view.
class TfraAbsRH : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraAbsRH(TfrmMain* main, TSpeedButton* button);
    ~TfraAbsRH() override;

    static TfraFunctionBase* GetInstance(TfrmMain* main, TSpeedButton* button);
    static const TFunctionViewClass ViewClass;
};
