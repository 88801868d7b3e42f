#pragma once

#include <QLineEdit>
#include <string>

#include "kf/dbf.h"

namespace kf {

class TStorableText;

// An edit box on one character field of the table's current record. When editable, the
// text goes into the record as it is typed and the record is written when editing ends; text
// the field cannot hold is refused where it is typed or pasted.
class TTzEdit : public QLineEdit, private TDataLink {
    Q_OBJECT
  public:
    explicit TTzEdit(QWidget* parent = nullptr);
    ~TTzEdit() override;

    void SetDataSource(TTzODbf* table, const std::string& field);
    void SetFlat(bool flat);

  private:
    void RecordMoved() override;
    void FieldsChanged() override;
    void ShowField();
    void StoreText();
    void Post();

    TTzODbf* table_ = nullptr;
    std::string field_;
    TStorableText* storable_;
    bool showing_ = false;
};

}  // namespace kf
