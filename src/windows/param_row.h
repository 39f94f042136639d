#pragma once
// One row of the console's own parameters in the parameter editor, built from its row of the
// parameter table: a readable label with a one-line explanation (from the language file; the
// stored name is the label's tooltip), the control the parameter's kind asks for, the unit,
// and "Reset to default", shown while the value differs from the default, which the label
// then marks.
//
// Controls by kind: a check box for a switch, a list for a choice, a spin box for a port or a
// number (within its range), a colour swatch with a chooser, a file field with a chooser, an
// edit box for text or an angle (marked while it is no usable angle). Each gives back the value in
// the parameter file's form: a switch its word, a colour
// "$00BBGGRR", a number kept in a smaller unit than it is shown in (Preselect_Delay: seconds
// shown, tenths stored) the whole number of that unit.
#include "frame/param_table.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;

class ParamRow : public QObject {
    Q_OBJECT
public:
    // Row height and layout on the scroll box, in pixels.
    static constexpr int PITCH = 44;
    static constexpr int LABEL_WIDTH = 170;
    static constexpr int INPUT_WIDTH = 150;
    static constexpr int UNIT_WIDTH = 52;
    static constexpr int RESET_WIDTH = 24;
    static constexpr int LINE_HEIGHT = 21;

    ParamRow(const param_table::ParamSpec &spec, const QString &value, QWidget *area);
    ~ParamRow() override;

    // The value as the parameter file holds it.
    QString value() const;
    bool isDefault() const;
    // Why the console cannot use the value as it stands (a site angle it cannot read); empty
    // when it can.
    QString problem() const;
    void resetToDefault();

    void place(int left, int top);
    void setVisible(bool visible);

    const param_table::ParamSpec &spec() const { return spec_; }
    QLabel *label() const { return label_; }
    QLabel *note() const { return note_; }
    QWidget *input() const { return input_; }
    QToolButton *reset() const { return reset_; }
    // The chooser beside a file's field or a colour's swatch; null for other kinds.
    QToolButton *chooser() const { return browse_; }

Q_SIGNALS:
    void changed();

private:
    void build(const QString &value, QWidget *area);
    void buildNumber(const QString &value, QWidget *area);
    void buildColour(const QString &value, QWidget *area);
    void buildFile(const QString &value, QWidget *area);
    void setValue(const QString &value);
    void chooseColour();
    void chooseFile();
    void showColour();
    void markUnusable();
    void onChanged();

    param_table::ParamSpec spec_;
    QString defaultValue_;
    QLabel *label_ = nullptr;
    QLabel *note_ = nullptr;
    QLabel *unit_ = nullptr;
    QToolButton *reset_ = nullptr;
    QWidget *input_ = nullptr; // the control below, as a widget
    QCheckBox *check_ = nullptr;
    QComboBox *choice_ = nullptr;
    QSpinBox *whole_ = nullptr;
    QDoubleSpinBox *real_ = nullptr;
    QLabel *colour_ = nullptr;      // the colour's swatch
    QLineEdit *text_ = nullptr;     // a file's path, free text or an angle
    QToolButton *browse_ = nullptr; // a file's or a colour's chooser
    QString colourValue_;           // "$00BBGGRR"
    bool visible_ = false;
};
