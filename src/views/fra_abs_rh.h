#pragma once

#include "views/fra_function_base.h"

// The "绝对湿度表" function view.
class TfraAbsRH : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraAbsRH(QWidget* viewArea, TSpeedButton* button);
    ~TfraAbsRH() override;

    static TfraFunctionBase* GetInstance(QWidget* viewArea, TSpeedButton* button);
    static const TFunctionViewClass ViewClass;
};
