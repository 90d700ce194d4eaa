/*
 * Shows a text or RTF file in a dialog and, when Editable is 1, lets the user edit, save, search,
 * print and insert macro tokens into it. LoadTextFile fills the editor and records the encoding it
 * found in utf8_, and saveTo writes back in that same encoding. The loading_ flag stops the
 * editor's change signal from marking a fresh load as edited, and changed_ switches Save and
 * Cancel on. showEvent loads fileName when the dialog appears, and closeEvent asks before unsaved
 * edits are lost.
 */
#include "reports/txtview.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/interaction.h"
#include "forms/pratabelaenv.h"
#include "reports/engine/richtext.h"
#include "reports/export/textexport.h"

namespace os::reports {

namespace {

base::Interaction& ui() { return base::Interaction::current(); }

// Makes an action owned by owner, with an object name and an optional shortcut; an empty key
// sequence leaves it with no shortcut.
QAction* act(QObject* owner, const char* name, const QString& text, const QKeySequence& key = {})
{
    auto* a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

// The suffix is lowercased, so "A.RTF" and "a.rtf" both count as RTF.
bool isRtfName(const QString& name) { return QFileInfo(name).suffix().toLower() == QLatin1String("rtf"); }

}  // namespace

QByteArray plainTextToRtf(const QString& text)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += "\\par\r\n";
        else if (u == '\r')
            continue;
        else if (u == '\\' || u == '{' || u == '}')
            out += '\\', out += static_cast<char>(u);
        else if (u == '\t')
            out += "\\tab ";
        else if (u < 0x80)
            out += static_cast<char>(u);
        else
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + "?";
    }
    // Closes the group opened by "{\rtf1".
    out += "}";
    return out;
}

TfrmTxtView::TfrmTxtView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("txtView"));
    setWindowTitle(QStringLiteral("Prikaz txt fajla"));
    auto* tb = new QToolBar(QStringLiteral("Osnovne akcije"), this);
    btnNew = act(this, "btnNew", QStringLiteral("Otvori"));
    btnSave = act(this, "btnSave", QStringLiteral("Snimi"));
    btnSaveAs = act(this, "btnSaveAs", QStringLiteral("Snimi kao ..."));
    btnCancel = act(this, "btnCancel", QStringLiteral("Odustani"));
    mnuNadji = act(this, "mnuNadji", QStringLiteral("Nadji"), QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuNadjiPonovo = act(this, "mnuNadjiPonovo", QStringLiteral("Nadji ponovo"), QKeySequence(Qt::Key_F3));
    btnPrint = act(this, "btnPrint", QStringLiteral("Stampa"));
    mnuPrintDialog = act(this, "mnuPrintDialog", QStringLiteral("Stampa sa izborom..."));
    mnuWordWrap = act(this, "mnuWordWrap", QStringLiteral("Word Wrap"));
    mnuWordWrap->setCheckable(true);
    mnuWordWrap->setChecked(true);
    btnClose = act(this, "btnClose", QStringLiteral("Zatvori"));
    // Save and Cancel stay off until setChanged(true) reports an edit in editable mode.
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    auto* params = new QMenu(QStringLiteral("Parametri"), this);
    params->addAction(mnuWordWrap);
    mnusubMakro = new QMenu(QStringLiteral("Dodaj makro"), this);
    mnusubMakro->setObjectName(QStringLiteral("mnusubMakro"));
    // Each entry is "token - description"; only the token is inserted into the text.
    const QList<QPair<QString, QStringList>> macros = {
        {QStringLiteral("Makroi radnog naloga servisa"),
         {QStringLiteral("[BROJ_RNS] - broj"), QStringLiteral("[INTBROJ_RNS] - Interni broj"),
          QStringLiteral("[DATUM_RNS] - Datum otvaranja"), QStringLiteral("[REFERENT_RNS] - Referent"),
          QStringLiteral("[REGISTRACIJA_RNS] - ID objekta"), QStringLiteral("[NAZIV_OBJEKTA_RNS] - Naziv objekta servisa")}},
        {QStringLiteral("Makroi dugovanja poslovnog partnera"),
         {QStringLiteral("[STANJE] - stanje partnera"), QStringLiteral("[STANJE_PO_ROKU] - stanje sa isteklim rokovima")}},
        {QStringLiteral("Makroi uplata poslovnog partnera"), {QStringLiteral("[IZNOS UPLATE] - Iznos uplate kupca")}},
        {QStringLiteral("Zajednicki makroi"),
         {QStringLiteral("[IME_FIRME] - ime firme"), QStringLiteral("[DANAS] - danasnji datum"),
          QStringLiteral("[REFERENT] - korisnik programa")}},
    };
    for (const auto& [caption, entries] : macros) {
        QMenu* sub = mnusubMakro->addMenu(caption);
        for (const QString& e : entries)
            connect(sub->addAction(e), &QAction::triggered, this,
                    [this, e] { editor->textCursor().insertText(e.left(e.indexOf(QLatin1Char(']')) + 1)); });
    }
    for (QAction* a : {btnNew, btnSave, btnSaveAs, btnCancel, mnuNadji, mnuNadjiPonovo, btnPrint, mnuPrintDialog})
        tb->addAction(a);
    // Each menu becomes a toolbar button that opens its menu on a single click.
    for (QMenu* m : {params, mnusubMakro}) {
        auto* b = new QToolButton(this);
        b->setText(m->title());
        b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
        tb->addWidget(b);
    }
    tb->addAction(btnClose);

    editor = new QTextEdit(this);
    editor->setObjectName(QStringLiteral("memText"));
    editor->setPlainText(QStringLiteral("Izaberite fajl ciji sadrzaj zelite da vidite/menjate!"));
    auto* sb = new QStatusBar(this);
    lblMode = new QLabel(this);
    sb->addWidget(lblMode, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tb);
    lay->addWidget(editor, 1);
    lay->addWidget(sb);
    resize(760, 560);
    // Editable is still 0 here, so the editor starts read-only and the macro menu disabled.
    ApplyEditMode();

    // Only user edits in editable mode count; text set while loading_ is true is ignored.
    connect(editor, &QTextEdit::textChanged, this, [this] {
        if (!loading_ && Editable == 1)
            setChanged(true);
    });
    connect(mnuWordWrap, &QAction::toggled, this, [this](bool on) {
        editor->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    });
    // On a chosen file, the file is loaded and its full path becomes the title; a failed load
    // switches the dialog to read-only.
    connect(btnNew, &QAction::triggered, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Snimiti fajl kao"), {},
                                                       QStringLiteral("Text fajlovi (*.txt);;Svi fajlovi (*)"));
        if (f.isEmpty())
            return;
        fileName = f;
        LoadTextFile(f);
        setWindowTitle(f);
    });
    connect(btnSave, &QAction::triggered, this, [this] {
        if (fileName.isEmpty())
            return;
        if (saveTo(fileName)) {
            ui().message(base::MessageKind::Information, QStringLiteral("Izmene su snimljene!"));
            setChanged(false);
        } else {
            ui().message(base::MessageKind::Error, QStringLiteral("Greska prilikom snimanja dokumenta!"));
        }
    });
    // Discards edits by rereading fileName from disk; LoadTextFile also clears the changed state.
    connect(btnCancel, &QAction::triggered, this, [this] {
        if (!LoadTextFile(fileName))
            ui().message(base::MessageKind::Error, QStringLiteral("Greska prilikom ucitavanja dokumenta!"));
    });
    // Starts in the path_doc_all folder only if that parameter names an existing directory. After
    // a good save, the new file is reloaded, so the editor shows what was written and later saves
    // go to it.
    connect(btnSaveAs, &QAction::triggered, this, [this] {
        QString start = forms::formParameterText("path_doc_all");
        if (!QFileInfo(start).isDir())
            start.clear();
        const QString f = QFileDialog::getSaveFileName(this, {}, start,
                                                       QStringLiteral("Text fajlovi (*.txt);;Svi fajlovi (*)"));
        if (f.isEmpty())
            return;
        if (!saveTo(f)) {
            ui().message(base::MessageKind::Error, QStringLiteral("Greska prilikom snimanja dokumenta!"));
            return;
        }
        fileName = f;
        LoadTextFile(f);
        setWindowTitle(f);
    });
    // Search starts from the top. The prompt repeats while the answer is blank; a cancelled prompt
    // ends the search.
    auto ask = [this] {
        editor->moveCursor(QTextCursor::Start);
        for (;;) {
            const auto t = ui().askText(QStringLiteral("Trazim u textu ..."), QStringLiteral("Trazim : "), lastSearch_);
            if (!t)
                return;
            lastSearch_ = *t;
            if (!t->trimmed().isEmpty())
                break;
        }
        if (!findNext(lastSearch_))
            ui().message(base::MessageKind::Information, QStringLiteral("Trazeni tekst ne postoji!"));
    };
    connect(mnuNadji, &QAction::triggered, this, ask);
    // Continues from the current caret or selection. With no stored term, it falls back to the
    // full prompt.
    connect(mnuNadjiPonovo, &QAction::triggered, this, [this, ask] {
        if (lastSearch_.trimmed().isEmpty())
            return ask();
        if (!findNext(lastSearch_))
            ui().message(base::MessageKind::Information, QStringLiteral("Trazeni tekst ne postoji!"));
    });
    connect(btnPrint, &QAction::triggered, this, [this] { print(false); });
    connect(mnuPrintDialog, &QAction::triggered, this, [this] { print(true); });
    connect(btnClose, &QAction::triggered, this, &QDialog::close);
}

// Editable keeps its default of 0, so the file is read-only; showEvent loads it when exec shows
// the dialog.
void TfrmTxtView::showFile(QWidget* parent, const QString& path)
{
    TfrmTxtView w(parent);
    w.fileName = path;
    w.exec();
}

void TfrmTxtView::showEvent(QShowEvent* event)
{
    // Reloads on each show, unless there are unsaved edits, which would otherwise be overwritten.
    if (!fileName.isEmpty() && !changed_) {
        LoadTextFile(fileName);
        setWindowTitle(QFileInfo(fileName).fileName());
    }
    ApplyEditMode();
    QDialog::showEvent(event);
}

void TfrmTxtView::ApplyEditMode()
{
    editor->setReadOnly(Editable != 1);
    lblMode->setText(Editable == 1 ? QStringLiteral("Mod: citanje i pisanje") : QStringLiteral("Mod: samo za citanje"));
    mnusubMakro->setEnabled(Editable == 1);
}

// The buttons follow changed only in editable mode; read-only views never enable them.
void TfrmTxtView::setChanged(bool changed)
{
    changed_ = changed;
    btnSave->setEnabled(changed && Editable == 1);
    btnCancel->setEnabled(changed && Editable == 1);
}

bool TfrmTxtView::LoadTextFile(const QString& name)
{
    // Set before clearing and filling, so the textChanged handler does not mark the load as an
    // edit.
    loading_ = true;
    QFile f(name);
    bool ok = f.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray bytes = f.readAll();
        editor->clear();
        if (isRtfName(name)) {
            // RTF bytes are read as Latin-1 and handed to fillRichText to build the formatted
            // document.
            fillRichText(*editor->document(), QString::fromLatin1(bytes), editor->font());
        } else {
            auto decoder = QStringDecoder(QStringDecoder::Utf8);
            const QString utf = decoder.decode(bytes);
            // A file that decodes as UTF-8 without errors is kept as UTF-8, pure ASCII included.
            // Anything else is read as Windows-1250, and saveTo writes that encoding back.
            utf8_ = !decoder.hasError();
            editor->setPlainText(utf8_ ? utf : exporting::fromWindows1250(bytes));
        }
    } else {
        editor->setPlainText(QStringLiteral("Trazeni fajl:\n") + name + QStringLiteral("\nne postoji ili nije dostupan..."));
        // A file that cannot be opened forces read-only mode, so the error text shown cannot be
        // saved over the path.
        Editable = 0;
        ApplyEditMode();
    }
    loading_ = false;
    setChanged(false);
    return ok;
}

bool TfrmTxtView::saveTo(const QString& name)
{
    // QSaveFile writes to a temporary file and replaces name only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = editor->toPlainText();
    if (isRtfName(name))
        f.write(plainTextToRtf(text));
    else {
        QString crlf = text;
        // toPlainText separates lines with LF; the file is written with CRLF line ends.
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        f.write(utf8_ ? crlf.toUtf8() : exporting::toWindows1250(crlf));
    }
    return f.commit();
}

bool TfrmTxtView::findNext(const QString& text)
{
    // QTextEdit::find searches forward from the cursor with no flags and selects the match it
    // finds.
    return editor->find(text);
}

void TfrmTxtView::print(bool withDialog)
{
    QPrinter printer;
    // Fixed 10 mm margins; the print dialog may still change printer settings.
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(QFileInfo(fileName).fileName());
    if (withDialog) {
        QPrintDialog d(&printer, this);
        if (d.exec() != QDialog::Accepted)
            return;
    }
    // Checked after the dialog, so an empty document is reported even when the user confirmed
    // printing.
    if (editor->document()->isEmpty()) {
        ui().message(base::MessageKind::Information, QStringLiteral("Nema stranica za stampu!"));
        return;
    }
    editor->document()->print(&printer);
    // After a print, offers to close the viewer.
    if (ui().confirm(QStringLiteral("Stampa dokumenta je zavrsena!\n\rZatvoriti ovaj prozor?")))
        close();
}

void TfrmTxtView::closeEvent(QCloseEvent* event)
{
    // Cancel keeps the dialog open, and so does Yes when the save fails. No closes without saving,
    // and Yes with no fileName also closes without saving.
    if (changed_ && Editable == 1) {
        const auto a = forms::askYesNoCancel(this, QStringLiteral("Dokument je izmenjen!\r\nSnimiti izmene?"));
        if (a == forms::SaveAnswer::Cancel) {
            event->ignore();
            return;
        }
        if (a == forms::SaveAnswer::Yes && !fileName.isEmpty() && !saveTo(fileName)) {
            ui().message(base::MessageKind::Error, QStringLiteral("Greska prilikom snimanja dokumenta!"));
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

}  // namespace os::reports
