#pragma once

#include <QDockWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace os::forms {

class TpraTabela;

// The "Napredno pretrazivanje..." tool window of a list form (twTrazi):
// filter or go to the next row, in one field or in all text fields
// (optionally with the rows' comments). It follows the form's mnuAdvSearch
// item, so the form only creates it ("twTrazi = new TAdvancedSearchDock(this)").
class TAdvancedSearchDock : public QDockWidget {
    Q_OBJECT

public:
    explicit TAdvancedSearchDock(TpraTabela* form);

    QLineEdit* edtAdvSearch = nullptr;
    QRadioButton* rbSamoSortPolje = nullptr;
    QRadioButton* rbSvaTxtPolja = nullptr;
    // Disabled unless a descendant enables it and sets its comment owner.
    QRadioButton* rbSvaTxtPoljaPlusKom = nullptr;
    QRadioButton* rbFilter = nullptr;
    QRadioButton* rbIdiNaSledeci = nullptr;
    QCheckBox* chkCaseInsensitive = nullptr;  // ticked means case-sensitive
    QCheckBox* chkShowSQL = nullptr;

    // The tag of rbSvaTxtPoljaPlusKom: -2 articles, -1 partners, else documents.
    int commentOwner = 0;
    void enableComments(int owner);
    bool commentsChosen() const;
    bool caseSensitive() const;
    bool showSql() const;

    // mnuAdvSearch ticked: shows the window, hides the search box.
    void open();
    // mnuAdvSearch unticked or the window closed: removes a filter it made
    // and brings the search box back.
    void finish();
    // Enter in edtAdvSearch.
    void search();
    // "Samo u polju: " and the current sort field.
    void updateSortFieldCaption();
    // The field name after the ":" of rbSamoSortPolje's caption.
    QString chosenFieldName() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void commentsToggled(bool on);

    TpraTabela* form_;
    bool opening_ = false;
};

}  // namespace os::forms
