// Video files can be anything: each of these, generated here and tiny, is
// either opened or refused with a sentence that says what is true of it, and
// none makes the preview hang. Outlines and shadows are drawn at the script's
// scale over a video of any size.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

#include "AssExport.h"
#include "AssRenderer.h"
#include "ScriptFixture.h"
#include "TestVideo.h"
#include "VideoSource.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A YUV4MPEG2 stream: a text header and raw frames, so that any picture size
// and frame rate can be claimed in a few bytes. Frames cut short hold only a
// few bytes of their picture.
QByteArray y4m(int width, int height, const char* rate, int frames, bool whole = true) {
  QByteArray data = QString("YUV4MPEG2 W%1 H%2 F%3 Ip A1:1 C420jpeg\n")
                        .arg(width)
                        .arg(height)
                        .arg(rate)
                        .toLatin1();
  const qsizetype chroma = qsizetype((width + 1) / 2) * ((height + 1) / 2);
  const qsizetype frameBytes = qsizetype(width) * height + 2 * chroma;
  for (int i = 0; i < frames; ++i) {
    data += "FRAME\n";
    data += QByteArray(whole ? frameBytes : 16, char(40 + 60 * i));
  }
  return data;
}

// A tenth of a second of silence as WAV: sound, and no picture.
QByteArray wav() {
  const quint32 samples = 800;
  QByteArray data;
  const auto put32 = [&](quint32 v) {
    for (int i = 0; i < 4; ++i) data += char((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&](quint16 v) {
    data += char(v & 0xFF);
    data += char(v >> 8);
  };
  data += "RIFF";
  put32(36 + samples * 2);
  data += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(8000);
  put32(16000);
  put16(2);
  put16(16);
  data += "data";
  put32(samples * 2);
  data += QByteArray(samples * 2, '\0');
  return data;
}

}  // namespace

class HostileMediaTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

 private slots:
  void eachFileOpensOrIsRefusedWithWhatIsTrue_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // null: no such file
    QTest::addColumn<QString>("refusal");     // empty: it opens; "*": either
    const QString generated = folder_.filePath("generated.avi");
    testvideo::VideoShape shape;
    shape.frames = 12;
    QCOMPARE(testvideo::write(generated, shape), QString());
    const QByteArray video = readAll(generated);
    QByteArray flipped = video;
    for (qsizetype i = 256; i < flipped.size(); i += 7) flipped[i] = char(flipped[i] ^ 0x55);

    QTest::newRow("missing") << "gone.mp4" << QByteArray() << "the file does not exist";
    QTest::newRow("over the size limit")
        << "huge.y4m" << y4m(9000, 9000, "25:1", 1, false) << "is too large";
    QTest::newRow("truncated") << "truncated.avi" << video.left(video.size() / 3) << "*";
    QTest::newRow("bit-flipped") << "flipped.avi" << flipped << "*";
    QTest::newRow("audio only") << "sound.wav" << wav() << "holds no video";
    QTest::newRow("1x1") << "dot.y4m" << y4m(1, 1, "25:1", 2) << "";
    QTest::newRow("one frame") << "single.y4m" << y4m(16, 16, "25:1", 1) << "";
    QTest::newRow("huge duration") << "long.y4m" << y4m(16, 16, "1:3600000", 2) << "";
  }

  void eachFileOpensOrIsRefusedWithWhatIsTrue() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);
    const QString path = folder_.filePath(name);
    if (!content.isNull()) fixture::writeBytes(path, std::string_view(content, content.size()));

    corvilen::preview::VideoSource source;
    const bool opened = source.open(path);
    if (refusal.isEmpty()) {
      QVERIFY2(opened, qPrintable(source.errorText()));
      QVERIFY(!source.frameAt(0).isNull());
    } else if (refusal == "*") {
      if (!opened) QVERIFY(source.errorText().contains(path));
    } else {
      QVERIFY(!opened);
      QVERIFY2(source.errorText().contains(refusal), qPrintable(source.errorText()));
      QVERIFY(source.errorText().contains(path));
    }
    if (!opened) return;
    // Any time, however far, gives a frame or none, and comes back.
    const long long duration = source.durationMilliseconds();
    QVERIFY(duration >= 0);
    for (long long time : {0LL, 40LL, duration / 2, duration, duration + 1000, LLONG_MAX / 4})
      source.frameAt(time, QSize(64, 48));
  }

  // libass measures unscaled borders against the video: thicker on a small
  // one, thinner on a large one, and a flood of outline colour on a 1 x 1.
  void bordersAndShadowsKeepTheirSizeOverAnyVideo() {
    corvilen::preview::AssRenderer renderer;
    const corvilen::Lines header = corvilen::headerTemplate();
    renderer.setHeader(corvilen::preview::assHeader(header));
    const corvilen::preview::AssEvent event =
        corvilen::preview::assEvent(header, fixture::eventLine("Outlined"), 1);
    renderer.setEvents({event.dialogue});
    const auto render = [&](QSize video) {
      QImage image(640, 480, QImage::Format_RGB32);
      image.fill(Qt::black);
      renderer.renderOnto(image, 5000, video);
      return image;
    };
    const auto litPixels = [](const QImage& image) {
      int lit = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
      return lit;
    };
    const QImage asTheScriptMeansIt = render({});
    const int lit = litPixels(asTheScriptMeansIt);
    QVERIFY(lit > 100 && lit < 640 * 480 / 4);
    // Videos of the play area's shape draw exactly what the script means.
    for (const QSize video : {QSize(320, 240), QSize(1280, 960)})
      QVERIFY2(render(video) == asTheScriptMeansIt,
               qPrintable(QString("over a %1 x %2 video").arg(video.width()).arg(video.height())));
    // A square video stretches the text, but its outline stays an outline.
    const int overADot = litPixels(render({1, 1}));
    QVERIFY2(overADot < lit * 3 / 2,
             qPrintable(QString("%1 pixels lit, not about %2").arg(overADot).arg(lit)));
  }
};

QTEST_MAIN(HostileMediaTest)
#include "tst_hostile_media.moc"
