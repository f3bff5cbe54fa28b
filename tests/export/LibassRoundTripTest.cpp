// The exported ASS read back by libass, the renderer most players use.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EventLine.h"
#include "Export.h"
#include "Script.h"

namespace corvilen {
namespace {

// Owns the libass library. The test declares it before the track, and since locals are destroyed
// in reverse order, the track is freed while its library still exists.
struct Library {
  ASS_Library* library = ass_library_init();
  ~Library() { ass_library_done(library); }
};

// Owns the track. The pointer is null when libass could not read the text, so it is tested before
// freeing.
struct Track {
  ASS_Track* track;
  ~Track() {
    if (track) ass_free_track(track);
  }
};

// times holds both times with one character between them: the start takes characters 0 to 9, the
// end begins at 11. The effects passed in are padded on the left to 21 characters.
std::string line(std::string_view times, std::string_view effect, std::string_view text) {
  std::string result = templateLine(TemplateEnd::TenSeconds);
  result = replaceField(result, columns::kStartTime, times.substr(0, 10));
  result = replaceField(result, columns::kEndTime, times.substr(11, 10));
  result = replaceField(result, columns::kEffect, effect);
  return replaceText(result, text);
}

TEST(LibassRoundTrip, ReadsEveryEventWithItsTimesStyleAndScrollBox) {
  Lines header = headerTemplate();
  header[kGeneralFontLine] = std::string(generalFontLine(GeneralFont::Active));
  const Lines events{
      line("0:00:01.00,0:00:04.50", "              !Effect", "first\\Nline"),
      line("0:00:10.00,0:00:20.00", " Scroll Up;30;120;300", "a scroll text"),
      line("0:01:02.34,9:59:59.99", "            Banner;07", "a banner"),
  };
  // Not const, because ass_read_memory takes a pointer to writable characters.
  std::string text = serializeLines(exportAss(header, events).lines);

  Library library;
  ASSERT_NE(library.library, nullptr);
  Track track{ass_read_memory(library.library, text.data(), text.size(), nullptr)};
  ASSERT_NE(track.track, nullptr);
  ASSERT_EQ(track.track->n_events, 3);
  EXPECT_EQ(track.track->PlayResX, 640);
  EXPECT_EQ(track.track->PlayResY, 480);
  // Outlines and shadows in script pixels, whatever the video's size.
  EXPECT_EQ(track.track->ScaledBorderAndShadow, 1);

  // Milliseconds: 0:01:02.34 is 62340, and 9:59:59.99 is ten short of ten hours, 35999990.
  const long long starts[] = {1000, 10000, 62340};
  const long long ends[] = {4500, 20000, 35999990};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ASS_Event& event = track.track->events[i];
    EXPECT_EQ(event.Start, starts[i]);
    EXPECT_EQ(event.Start + event.Duration, ends[i]);
    // The style number is checked on both sides before it is used as an index into the styles.
    ASSERT_GE(event.Style, 0);
    ASSERT_LT(event.Style, track.track->n_styles);
    const ASS_Style& style = track.track->styles[event.Style];
    EXPECT_STREQ(style.Name, "MainB");
    // With "Plane Font" chosen the later MainB, Arial without shadow, is the one.
    EXPECT_STREQ(style.FontName, "Arial");
    EXPECT_EQ(style.Shadow, 0);
  }
  // ASS puts the two heights first and a delay last. A delay falls as speed rises: 30 becomes 8,
  // while the banner's 07 becomes 36.
  EXPECT_STREQ(track.track->events[1].Effect, "Scroll up;120;300;8");
  EXPECT_STREQ(track.track->events[2].Effect, "Banner;36");
  // The text sought is 11 characters long, so this position means that it ends the event, whatever
  // stands before it.
  EXPECT_EQ(std::string(track.track->events[0].Text).find("first\\Nline"),
            std::string(track.track->events[0].Text).size() - 11);

  // Rendered, the scroll text stays inside its box and moves up.
  ASS_Renderer* renderer = ass_renderer_init(library.library);
  ASSERT_NE(renderer, nullptr);
  // The frame has the size of the script's own resolution, so image rows can be compared directly
  // with the box from 120 to 300.
  ass_set_frame_size(renderer, 640, 480);
  ass_set_fonts(renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  auto topOfImages = [&](long long time) {
    // Start values no image can have. An empty frame passes both box checks and returns -1, which
    // the two checks for at least 0 then catch.
    int top = 480, bottom = -1;
    for (ASS_Image* image = ass_render_frame(renderer, track.track, time, nullptr); image;
         image = image->next) {
      if (image->w == 0 || image->h == 0) continue;
      top = std::min(top, image->dst_y);
      bottom = std::max(bottom, image->dst_y + image->h);
    }
    EXPECT_GE(top, 120);
    EXPECT_LE(bottom, 300);
    return bottom < 0 ? -1 : top;
  };
  // Half a second and one and a half seconds into the scroll event, which starts at 10000. Rows
  // count from the top, so moving up means a smaller value later.
  const int early = topOfImages(10500);
  const int later = topOfImages(11500);
  EXPECT_GE(early, 0);
  EXPECT_GE(later, 0);
  EXPECT_LT(later, early);
  // The renderer goes first, before the destructors free the track and then the library.
  ass_renderer_done(renderer);
}

}  // namespace
}  // namespace corvilen
