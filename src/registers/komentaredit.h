#pragma once

#include "forms/praedit.h"

class QMenu;
class QLabel;
class QPlainTextEdit;

namespace os::assets {
class FieldLinks;
}

namespace os::registers {

// The comment window: the three texts (KOMENTARI) kept for one object: a
// document (kind 0 and above), a partner (-1), an article (-2), a special
// price list (-3) or a vehicle (-4).
class TfrmKomentarEdit : public forms::TpraEdit {
    Q_OBJECT

public:
    explicit TfrmKomentarEdit(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    // Set by the opener before Open.
    bool ReadOnly = false;
    // Reads the comment of (kind, number); the number follows the caller's
    // row by the kind's key column. Not modal. page: 0 comment, 1 internal.
    void Open(int kind, std::int64_t number, int page);
    // A later call of the opener: the page to show, the window to the front.
    void ShowPage(int page);

    int kind() const { return kind_; }
    // Whether the active page's text may be changed now.
    bool MayWrite() const { return mayWrite_; }

    QWidget* tsIntKomentar = nullptr;
    QWidget* tsPrivKomentar = nullptr;
    QPlainTextEdit* memKomentar = nullptr;
    QPlainTextEdit* memIntKomentar = nullptr;
    QPlainTextEdit* memPrivKomentar = nullptr;
    QMenu* mnuIzborKomentara = nullptr;
    QAction* mnuNoviKomentar = nullptr;
    QMenu* mnuPredefinisani = nullptr;
    QAction* mnuBrisanje = nullptr;
    QAction* mnuStampa = nullptr;
    QAction* mnuPregled = nullptr;
    // Goods-document tools, offered for documents that have what they read.
    QAction* mnuFormiranjeKomentara = nullptr;
    QAction* mnuSerijskiBrojevi = nullptr;
    QLabel* lblDuzina = nullptr;

    // "Brisanje": empties the active page's text (after the question) and saves.
    void ClearActivePage();
    // "Novi komentar": keeps the typed comment among the saved ones.
    void SaveTypedComment();
    // Appends a line break and text to the active page (KOMENTAR when
    // onlyComment) and saves.
    void AppendText(const QString& text, bool onlyComment);

    // "Stampa" / "Pregled pre stampe" (report 286) of the active page's text;
    // with a file, written there (Pdf, Text) without asking. 0 when done.
    int PrintComment(int mode, const QString& file = {});
    // The report's heading: "Komentar vezan za " and the owner.
    QString ReportHeading() const;
    // "Formiranje komentara...": a new comment from the items' stars.
    void FormStarredComment();
    // "Serijske brojeve upisi u komentar".
    void WriteSerialNumbers();

    // The saved personal comments of this workstation's user.
    static QStringList savedComments();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rightsStep();
    void fillMenus();
    QString activeField() const;
    QString ownerDescription() const;
    bool allEmpty() const;
    void showGoodsTools();
    // Puts the record in edit (or insert when there is none); false when it cannot.
    bool beginChange(bool onlyNew);

    assets::FieldLinks* links_ = nullptr;
    int kind_ = 0;
    bool mayWrite_ = false;
    QString caption_;
};

}  // namespace os::registers
