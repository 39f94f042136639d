#pragma once
#include <QPalette>

class QWidget;

// The night view: every window of the console deep red on black, for use at the telescope in
// the dark (colours: frame/colors.h). The application palette becomes the night palette; colours
// that the windows set on single controls (the lock, warning and flip fills, a greyed position,
// the emergency window's red) are shown through the night mapping, also those set while the night
// view is on; pictures (the indicator lamps, the emergency button) are shown in dim red. Turning
// it off gives every control the colours the windows meant for the day.
namespace night_view {

// A label's picture drawn for the night (a QPixmap property): shown in the night view in place
// of the picture in dim red.
constexpr const char *NIGHT_DRAWING = "mrNightDrawing";

// Shows the night view (true) or the day view (false); a call that changes nothing does nothing.
void setNightView(bool ON);

// The colour of ROLE that the control has in the day view: what it shows, or at night the day
// colour behind its night colour. A text colour worked out from a background takes this one:
// worked out from the night background it would be light, and shown at night the dimmest red.
QColor dayColour(const QWidget *w, QPalette::ColorRole role);

} // namespace night_view
