#include "dialogs/WorkOrderView.h"

#include "dialogs/Prompt.h"
#include "ui_WorkOrderView.h"

WorkOrderView::WorkOrderView(Open openOrder, QWidget *parent)
    : QDialog(parent), ui(new Ui::WorkOrderView), openOrder(std::move(openOrder))
{
    ui->setupUi(this);
    connect(ui->browseBtn, &QPushButton::clicked, this, &WorkOrderView::browse);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &WorkOrderView::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &WorkOrderView::reject);
}

WorkOrderView::~WorkOrderView()
{
    delete ui;
}

void WorkOrderView::browse()
{
    const QString path = Prompt::openFileName(this, tr("Work order profile"));
    if (!path.isEmpty())
        ui->profileEdit->setText(path);
}

void WorkOrderView::accept()
{
    const Order order{ui->numberEdit->text().trimmed(), ui->profileEdit->text().trimmed(), ui->quantitySpin->value(),
                      ui->reworkCheck->isChecked()};
    QString error;
    if (!openOrder(order, &error)) {
        ui->errorLabel->setText(error);
        return;
    }
    ui->errorLabel->clear();
    QDialog::accept();
}
