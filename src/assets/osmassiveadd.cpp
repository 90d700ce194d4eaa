/*
 * Builds the dialog that adds one item to the host's document for each asset picked by the filter
 * frame. The frame's lookup boxes become a MassAddFilter; the assets acquired by the document's
 * date that pass it are selected; the user confirms their count; massAddItems then writes the
 * items. The host supplies the document's kind, number and date, and is told of the change through
 * its refresh action, or through itemAdded(0) when it has none. The frame's lists are opened in
 * the constructor and closed in done(), which the "Zatvori" path also reaches through reject.
 */
#include "assets/osmassiveadd.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolBar>

#include "assets/core/assetdocument.h"
#include "assets/documenthost.h"
#include "assets/documentwindows.h"
#include "assets/core/massadd.h"
#include "assets/frameos.h"
#include "db/dbcontext.h"
#include "base/progress.h"
#include "base/interaction.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

namespace {

// An invalid variant, or one whose text is empty (the blank first item of a box), gives no key.
// Any other value is used as its text.
std::optional<std::string> textKey(const QVariant& v)
{
    if (!v.isValid() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString().toStdString();
}

// An invalid variant, or one that does not convert to int, gives no key. For example, "12" gives
// 12 and "abc" gives nullopt.
std::optional<int> numberKey(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Reads the boxes as they stand at the moment of each click, so changing a box between two clicks
// changes the next selection.
MassAddFilter filterOf(const TFrameOS& frame)
{
    MassAddFilter f;
    f.ojid = textKey(frame.cobOrgJed->currentData());
    f.lokacijaid = numberKey(frame.cobLokacija->currentData());
    f.amg = textKey(frame.cobAMG->currentData());
    f.amgpid = textKey(frame.cobAMGP->currentData());
    f.grupaid = textKey(frame.cobGrupa->currentData());
    f.podgrupa = numberKey(frame.cobPodgrupa->currentData());
    f.zapid = numberKey(frame.cobOdgovLice->currentData());
    return f;
}

}  // namespace

TfrmOSMassiveAdd::TfrmOSMassiveAdd(AssetDocumentHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("frmOSMassiveAdd"));
    setWindowTitle(QStringLiteral("Dodavanje vise stavki"));
    auto* layout = new QHBoxLayout(this);

    // The lists are opened here, before the dialog is shown, so the boxes already hold their
    // choices on the first click.
    FrameOS = new TFrameOS(this);
    FrameOS->setOrientation(Qt::Vertical);
    FrameOS->openLists();
    layout->addWidget(FrameOS, 1);

    tbKomande = new QToolBar(this);
    tbKomande->setObjectName(QStringLiteral("tbKomande"));
    tbKomande->setOrientation(Qt::Vertical);
    tbKomande->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDodaj = tbKomande->addAction(QStringLiteral(" Dodaj "));
    btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    btnDodaj->setToolTip(QStringLiteral("Dodaj stavke"));
    btnZatvori = tbKomande->addAction(QStringLiteral("Zatvori"));
    btnZatvori->setObjectName(QStringLiteral("btnZatvori"));
    btnZatvori->setToolTip(QStringLiteral("Izlaz"));
    layout->addWidget(tbKomande, 0, Qt::AlignTop);
    connect(btnDodaj, &QAction::triggered, this, [this] { btnDodajClick(); });
    // Rejecting runs through done(), which closes the frame's lists.
    connect(btnZatvori, &QAction::triggered, this, &QDialog::reject);
}

TfrmOSMassiveAdd::~TfrmOSMassiveAdd() = default;

void TfrmOSMassiveAdd::btnDodajClick()
{
    // Without a work connection the click does nothing: it asks nothing and adds nothing.
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    auto& ui = base::Interaction::current();
    const int kind = host_.documentKind();
    const std::int64_t number = host_.documentNumber();
    // With no positive number, or when no header can be read, the rights and lock checks are
    // skipped.
    if (number > 0) {
        // Adding items takes the rights to change the document, and a locked
        // document takes none.
        if (const auto header = readDocumentHeader(*cx, kind, number)) {
            if (!checkCanChange(*cx, *header).ok())
                return;
            // Any nonzero flag stops the click, not only the value 1.
            if (header->flag != 0)
                return;
        }
    }

    fb::Attachment& work = cx->db.work().attachment();
    std::vector<std::string> ibs;
    {
        base::ProgressGuard hide;
        base::showProgress(massAddText::kTitle, massAddText::kPreparing, false, false);
        // A header without a date has no asset acquired by it.
        if (const auto date = host_.documentDate()) {
            try {
                ibs = selectMassAddAssets(work, filterOf(*FrameOS), *date);
            } catch (const std::exception& e) {
                // When the selection fails, the progress is hidden before the error box, and
                // nothing is asked or added.
                base::hideProgress();
                ui.message(base::MessageKind::Error, QString::fromUtf8(e.what()));
                return;
            }
        }
    }
    // The number asked about is the number of assets stepped through.
    if (!ui.confirm(massAddText::question(static_cast<std::int64_t>(ibs.size()))))
        return;

    // A throw from massAddItems leaves result at its default and keeps only its text for the error
    // box.
    MassAddResult result;
    QString failure;
    try {
        result = massAddItems(work, kind, number, ibs, base::currentProgress());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The document is re-read whether or not massAddItems threw.
    if (QAction* refresh = host_.refreshAction())
        refresh->trigger();
    else
        host_.itemAdded(0);
    base::hideProgress();

    // Item messages and a thrown failure share one error box. Skipped assets get a separate
    // warning box, and only when there are any.
    QStringList lines;
    for (const QString& m : result.messages)
        lines << m;
    if (!failure.isEmpty())
        lines << failure;
    if (!lines.isEmpty())
        ui.message(base::MessageKind::Error, lines.join(QStringLiteral("\n")));
    if (!result.skipped.empty()) {
        QStringList skipped;
        for (const QString& m : result.skipped)
            skipped << m;
        ui.message(base::MessageKind::Warning, skipped.join(QStringLiteral("\n")));
    }
}

void TfrmOSMassiveAdd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is centred only on its first show, so a later show keeps the place the user moved
    // it to.
    if (centred_)
        return;
    centred_ = true;
    // Falls back to the primary screen while the window has no screen of its own.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect box = frameGeometry();
        box.moveCenter(screen->availableGeometry().center());
        move(box.topLeft());
    }
}

void TfrmOSMassiveAdd::done(int result)
{
    FrameOS->closeLists();
    QDialog::done(result);
}

// The dialog lives on the stack, parented to the host's document window. exec blocks until it
// closes, and the dialog is destroyed when this returns.
void openMassAdd(AssetDocumentHost& host)
{
    TfrmOSMassiveAdd window(host, host.documentWindow());
    window.exec();
}

}  // namespace os::assets
