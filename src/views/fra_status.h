#pragma once

#include "views/fra_function_base.h"

#include <memory>

class QGroupBox;
class QLabel;
class QScrollArea;
class QTreeWidget;
class TArea;
class TFacoriesLayout;
class TPaintBox;
class TScrollBox;

// The "系统状态" function view: the layout tree, the map of the selected
// area with its machines, and the area's machine statistics.
class TfraStatus : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraStatus(QWidget* viewArea, TSpeedButton* button);
    ~TfraStatus() override;

    static TfraFunctionBase* GetInstance(QWidget* viewArea, TSpeedButton* button);
    static const TFunctionViewClass ViewClass;

    void Activated() override;

    // 0 until the next painting has fitted the map to the scroll box.
    double Zoom() const { return FZoom; }
    TArea* Area() const { return FArea.get(); }

public slots:
    void tvLayoutsSelectionChanged();
    void sbtRefreshClick();

public:
    void pbPaint(QPainter& painter);
    void pbClick(const QPoint& point);
    // Answers true when the turn zoomed (Ctrl alone held).
    bool scbMouseWheel(QWidget* sender, Qt::KeyboardModifiers shift, int wheelDelta, const QPoint& mousePos);
    QString pbShowHint(const QPoint& point) const;

private:
    void showRefreshTime();
    // The statistics of the shown area; run whenever the area or its data changes.
    void showStats();
    // Fits the map to the box again (zoom 1) once the layout has settled.
    void requestFit();
    void fitMap();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reportError(const std::exception& e);

    QFrame* Panel2;
    QGroupBox* GroupBox1;
    QTreeWidget* tvLayouts;
    QFrame* Panel3;
    QLabel* pnStatsTitle;
    TSpeedButton* sbtRefresh;
    QScrollArea* ScrollBox1;
    QLabel* lbRefreshTime;
    QLabel* lbStatus;
    TScrollBox* scb;
    TPaintBox* pb;

    std::unique_ptr<TFacoriesLayout> FLayout;
    std::unique_ptr<TArea> FArea;
    double FZoom = 0;
    bool FFitPending = false;
    bool FFitted = false; // zoom 1 as fitted, not zoomed by the user since
};
