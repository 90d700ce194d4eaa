/*
 * Builds a dialog with the program title as a large bold heading, a form of labelled rows for the
 * program and system versions, the module, the branch and the customer number, and an OK button
 * that accepts. The version arrives as one text and is split here into its two parts.
 */
#include "shell/aboutbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace os::shell {

TAboutBox::TAboutBox(const QString& title, const QString& version, int module, int branch, int customer,
                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("O programu"));
    auto* heading = new QLabel(title, this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    heading->setFont(f);
    auto* form = new QFormLayout;
    // "program#system": the two versions travel joined and show apart.
    const qsizetype hash = version.indexOf(u'#');
    // Without '#' the whole text is the program version and the system row stays empty; "5.2#3.0"
    // shows "5.2" as the program and "3.0" as the system.
    auto* versionLabel = new QLabel(hash < 0 ? version : version.left(hash), this);
    versionLabel->setObjectName(QStringLiteral("lblVersion"));
    form->addRow(QStringLiteral("Verzija programa:"), versionLabel);
    auto* systemLabel = new QLabel(hash < 0 ? QString() : version.mid(hash + 1), this);
    systemLabel->setObjectName(QStringLiteral("lblSystemVersion"));
    form->addRow(QStringLiteral("Verzija sistema:"), systemLabel);
    form->addRow(QStringLiteral("Modul:"), new QLabel(QString::number(module), this));
    form->addRow(QStringLiteral("Ekspozitura:"), new QLabel(QString::number(branch), this));
    form->addRow(QStringLiteral("Korisnik (cust_id):"), new QLabel(QString::number(customer), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace os::shell
