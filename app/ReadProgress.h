// The box that shows a driver being read, step by step; it hides itself at the last step.
#pragma once

#include <QObject>
#include <QString>

class QProgressDialog;

class ReadProgress : public QObject
{
    Q_OBJECT

public:
    explicit ReadProgress(QObject *parent = nullptr);
    ~ReadProgress() override;

    void start(int value, const QString &label);
    void show(int value, const QString &label);
    void hide();

private:
    QProgressDialog *dialog;
};
