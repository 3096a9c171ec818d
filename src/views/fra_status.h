#pragma once

#include "shell/fra_function_base.h"

// The "系统状态" function view.
class TfraStatus : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraStatus(TfrmMain* main, TSpeedButton* button);
    ~TfraStatus() override;

    static TfraFunctionBase* GetInstance(TfrmMain* main, TSpeedButton* button);
    static const TFunctionViewClass ViewClass;
};
