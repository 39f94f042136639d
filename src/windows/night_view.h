#pragma once
// The night view: every window of the console deep red on black, for use at the telescope in
// the dark (colours: frame/colors.h). The application palette becomes the night palette; colours
// that the windows set on single controls (the lock, warning and flip fills, a greyed position,
// the emergency window's red) are shown through the night mapping, also those set while the night
// view is on; pictures (the indicator lamps, the emergency button) are shown in dim red. Turning
// it off gives every control the colours the windows meant for the day.
namespace night_view {

// Shows the night view (true) or the day view (false); a call that changes nothing does nothing.
void SET_NIGHT_VIEW(bool ON);

} // namespace night_view
