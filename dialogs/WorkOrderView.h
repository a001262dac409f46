// Opening a work order: its number, the profile it programs, how many units, and whether it is
// a rework order. Above the fields, the orders the factory's MES scheduled for the station:
// picking one fills in its number, its quantity and the recipe its part number names (or says
// why there is none). The station opens the order or says why not; the reason stays in the dialog.
#pragma once

#include "records/ScheduledOrders.h"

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
    // The recipe file of a part number: true with *path, else false with *error.
    using RecipeOf = std::function<bool(const QString &partNumber, QString *path, QString *error)>;

    WorkOrderView(Open openOrder, RecipeOf recipeOf, QWidget *parent = nullptr);
    ~WorkOrderView() override;

    // The scheduled orders as the record gave them; error: why they could not be read.
    void showScheduled(const QVector<ScheduledOrder> &orders, const QString &error = QString());
    int scheduledCount() const;
    // Picks the scheduled order in that row, as a click does.
    void pickScheduled(int row);

    void accept() override;

private:
    void browse();

    Ui::WorkOrderView *ui;
    Open openOrder;
    RecipeOf recipeOf;
    QVector<ScheduledOrder> scheduled;
};
