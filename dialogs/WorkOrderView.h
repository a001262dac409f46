// Opening a work order: its number, the profile it programs, how many units, and whether it is
// a rework order. The station opens it or says why not; the reason stays in the dialog.
#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class WorkOrderView;
}

class WorkOrderView : public QDialog
{
    Q_OBJECT

public:
    struct Order
    {
        QString number;
        QString profilePath;
        int quantity = 0;
        bool rework = false;
    };
    // openOrder: true when the station opened the order, else false with *error.
    using Open = std::function<bool(const Order &order, QString *error)>;

    WorkOrderView(Open openOrder, QWidget *parent = nullptr);
    ~WorkOrderView() override;

    void accept() override;

private:
    void browse();

    Ui::WorkOrderView *ui;
    Open openOrder;
};
