#include "BenchSupport.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <fstream>

#include "EventLine.h"
#include "FormParts.h"

namespace corvilen::bench {

void SilentDialogs::message(const QString& text) const {
  if (onMessage_ == OnMessage::Abort) qFatal("%s", qPrintable(text));
}

std::unique_ptr<corvilen::MainWindow> shownWindow(OnMessage onMessage) {
  auto form = makeMainWindow();
  form->setDialogs(std::make_unique<SilentDialogs>(onMessage));
  form->show();
  return form;
}

std::string timeCode(int hundredths) {
  char code[16];
  std::snprintf(code, sizeof code, "%d:%02d:%02d.%02d", hundredths / 360'000 % 10,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  return code;
}

namespace {

std::string eventText(int index) { return "event " + std::to_string(index + 1) + "\\Nsecond line"; }

}  // namespace

std::unique_ptr<corvilen::MainWindow> windowWithEvents(int count, Unlock unlock) {
  auto form = shownWindow();
  Lines lines;
  std::vector<std::string> entries;
  lines.reserve(static_cast<std::size_t>(count));
  entries.reserve(static_cast<std::size_t>(count));
  const std::string base = templateLine(TemplateEnd::TenSeconds);
  for (int i = 0; i < count; ++i) {
    std::string line = replaceField(base, columns::kStartTime, timeCode(20 * i));
    line = replaceField(line, columns::kEndTime, timeCode(20 * i + 15));
    line = replaceText(line, eventText(i));
    entries.push_back(displayEntry(line, i + 1, kSubtitleTag));
    lines.push_back(std::move(line));
  }
  form->document().adopt(headerTemplate(), std::move(lines), entries);
  ListBox3(*form)->setItemIndex(count / 2);
  form->document().setEventSelection(count / 2);
  form->setLockFlag(0);
  const auto loadCurrent = [&] {
    form->ButtonSperreClick();
    form->ListBox3Click();
  };
  if (unlock == Unlock::Guarded)
    form->guarded(loadCurrent);
  else
    loadCurrent();
  QCoreApplication::processEvents();
  return form;
}

std::unique_ptr<corvilen::MainWindow> windowWithLoadedEvents(int count) {
  auto form = shownWindow();
  Lines lines = headerTemplate();
  const std::string base = templateLine(TemplateEnd::TenSeconds);
  for (int i = 0; i < count; ++i) lines.push_back(replaceText(base, eventText(i)));
  form->document().load(std::move(lines));
  form->setLockFlag(0);
  form->ButtonSperreClick();
  ListBox3(*form)->setItemIndex(count / 2);
  form->ListBox3Click();
  QCoreApplication::processEvents();
  return form;
}

EventMix::EventMix()
    : subtitle_(templateLine(TemplateEnd::FiveSeconds)),
      scroll_(replaceField(subtitle_, columns::kEffectWithSeparator,
                           effectWithSeparator(EventType::Scroll))),
      banner_(replaceField(subtitle_, columns::kEffectWithSeparator,
                           effectWithSeparator(EventType::Banner))) {}

std::string EventMix::line(int index) const {
  const std::string& base = index % 50 == 0 ? scroll_ : index % 50 == 25 ? banner_ : subtitle_;
  return replaceText(base, "Line " + std::to_string(index) +
                               " of the {\\i1}subtitles{\\i0}\\Nand its second line");
}

void writeGeneratedScript(const QString& path, int eventCount) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  const EventMix mix;
  Lines lines = headerTemplate();
  for (int i = 0; i < eventCount; ++i) {
    lines.push_back(mix.line(i));
    const std::string bytes = serializeLines(lines);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    lines.clear();
  }
}

long residentKilobytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double residentMegabytes() { return static_cast<double>(residentKilobytes()) / 1024.0; }

}  // namespace corvilen::bench
