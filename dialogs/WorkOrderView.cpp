/*
 * Lets the operator fill in a work order by hand or by picking a scheduled one, then hands it to
 * the Open callback. showScheduled keeps its own copy of the orders, so a row of the list and an
 * index into scheduled name the same order. pickScheduled uses that index to fill the fields and
 * asks RecipeOf for the profile path. accept gives the trimmed fields to Open and closes only when
 * that succeeds.
 */
#include "dialogs/WorkOrderView.h"

#include "dialogs/Prompt.h"
#include "ui_WorkOrderView.h"

#include <QTreeWidgetItem>

WorkOrderView::WorkOrderView(Open openOrder, RecipeOf recipeOf, QWidget *parent)
    : QDialog(parent), ui(new Ui::WorkOrderView), openOrder(std::move(openOrder)), recipeOf(std::move(recipeOf))
{
    ui->setupUi(this);
    connect(ui->browseBtn, &QPushButton::clicked, this, &WorkOrderView::browse);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &WorkOrderView::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &WorkOrderView::reject);
    // indexOfTopLevelItem gives -1 for an item that is not top-level, which pickScheduled ignores.
    connect(ui->scheduledList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { pickScheduled(ui->scheduledList->indexOfTopLevelItem(item)); });
}

WorkOrderView::~WorkOrderView()
{
    delete ui;
}

void WorkOrderView::showScheduled(const QVector<ScheduledOrder> &orders, const QString &error)
{
    scheduled = orders;
    ui->scheduledList->clear();
    for (const ScheduledOrder &order : orders) {
        // A batch is shown after the number, e.g. order "4711" with batch "B2" reads "4711 (batch
        // B2)"; the number field later gets only the work order.
        const QString number = order.batch.isEmpty() ? order.workOrder : tr("%1 (batch %2)").arg(order.workOrder, order.batch);
        auto *item = new QTreeWidgetItem(
            {number, order.partNumber, QString::number(order.quantity), order.startTime, order.endTime});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        ui->scheduledList->addTopLevelItem(item);
    }
    for (int column = 0; column < ui->scheduledList->columnCount(); ++column)
        ui->scheduledList->resizeColumnToContents(column);
    // An empty error leaves any earlier message in the label.
    if (!error.isEmpty())
        ui->errorLabel->setText(tr("The scheduled work orders cannot be read: %1").arg(error));
}

int WorkOrderView::scheduledCount() const
{
    return scheduled.size();
}

void WorkOrderView::pickScheduled(int row)
{
    if (row < 0 || row >= scheduled.size())
        return;
    ui->scheduledList->setCurrentItem(ui->scheduledList->topLevelItem(row));
    const ScheduledOrder &order = scheduled.at(row);
    ui->numberEdit->setText(order.workOrder);
    ui->quantitySpin->setValue(order.quantity);
    QString path;
    QString error;
    // With no RecipeOf, or when it fails, the profile field is emptied so no earlier order's
    // recipe stays; an empty *error clears the label.
    if (recipeOf && recipeOf(order.partNumber, &path, &error)) {
        ui->profileEdit->setText(path);
        ui->errorLabel->clear();
    } else {
        ui->profileEdit->clear();
        ui->errorLabel->setText(error);
    }
}

void WorkOrderView::browse()
{
    const QString path = Prompt::openFileName(this, tr("Work order profile"));
    // An empty result leaves the field as it was.
    if (!path.isEmpty())
        ui->profileEdit->setText(path);
}

void WorkOrderView::accept()
{
    const Order order{ui->numberEdit->text().trimmed(), ui->profileEdit->text().trimmed(), ui->quantitySpin->value(),
                      ui->reworkCheck->isChecked()};
    QString error;
    // On a refusal the dialog stays open with the reason, and the fields keep what was typed.
    if (!openOrder(order, &error)) {
        ui->errorLabel->setText(error);
        return;
    }
    ui->errorLabel->clear();
    QDialog::accept();
}
