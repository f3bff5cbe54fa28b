#include "AudioOutput.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>

namespace corvilen::preview {

namespace {

// How often the clock is read out for the window's thread.
constexpr int kClockTickMs = 5;
// The sink's buffer: short, so that a press of the play key is heard at once.
constexpr int kBufferMs = 100;
// How long opening waits for the sound server to list its devices.
constexpr int kDeviceWaits = 20;
constexpr int kDeviceWaitMs = 50;
// A sink that hears nothing for this long while it has samples has lost
// its device (some servers say so only in their log).
constexpr long long kStallUs = 750000;

}  // namespace

long long AudioFeed::read(char* data, long long maxSize) {
  if (left_ >= 0) maxSize = std::min(maxSize, left_);
  if (maxSize <= 0) return 0;
  const long long read = decoder_.read(data, maxSize);
  if (left_ >= 0) left_ -= read;
  if (read == 0) left_ = 0;
  given_ += read;
  return read;
}

AudioOutput::AudioOutput(AudioClock& clock, QObject* parent) : QObject(parent), clock_(clock) {
  tick_ = new QTimer(this);
  tick_->setTimerType(Qt::PreciseTimer);
  tick_->setInterval(kClockTickMs);
  connect(tick_, &QTimer::timeout, this, &AudioOutput::publish);
}

AudioOutput::~AudioOutput() { stop(); }

QString AudioOutput::open(const QString& path, int stream) {
  close();
  device_ = QMediaDevices::defaultAudioOutput();
  // The sound server's list of devices may still be on its way just after
  // the first connection to it.
  for (int tries = 0; device_.isNull() && tries < kDeviceWaits; ++tries) {
    QThread::msleep(kDeviceWaitMs);
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull() && !QMediaDevices::audioOutputs().isEmpty())
      device_ = QMediaDevices::audioOutputs().front();
  }
  if (device_.isNull()) return "No sound device was found: the picture plays without sound.";
  QAudioFormat format = device_.preferredFormat();
  format.setSampleFormat(QAudioFormat::Int16);
  format.setChannelCount(std::clamp(format.channelCount(), 1, 2));
  if (format.sampleRate() <= 0) format.setSampleRate(48000);
  if (!device_.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Float);
  const auto sampleFormat = format.sampleFormat() == QAudioFormat::Float
                                ? AudioDecoder::SampleFormat::Float
                                : AudioDecoder::SampleFormat::Int16;
  if (!decoder_.open(path, stream, format.sampleRate(), format.channelCount(), sampleFormat))
    return decoder_.errorText();
  sink_ = std::make_unique<QAudioSink>(device_, format);
  sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
  sink_->setVolume(volume_);
  connect(sink_.get(), &QAudioSink::stateChanged, this, &AudioOutput::sinkStateChanged);
  return {};
}

void AudioOutput::close() {
  stop();
  sink_.reset();
  decoder_.close();
}

void AudioOutput::start(long long fromMs, long long untilMs, unsigned long long generation) {
  stop();
  if (!sink_) return;
  generation_ = generation;
  fromMs_ = std::max(0LL, fromMs);
  untilMs_ = untilMs;
  decoder_.seek(fromMs_);
  const int rate = decoder_.sampleRate();
  feed_.setLimit(
      untilMs < 0 ? -1 : std::max(0LL, untilMs - fromMs_) * rate / 1000 * decoder_.bytesPerFrame());
  playing_ = true;
  lastHeardUs_ = -1;
  pushTo_ = sink_->start();
  if (!pushTo_) return lose();
  pump();
  tick_->start();
  publish();
}

void AudioOutput::stop() {
  tick_->stop();
  const bool was = playing_;
  playing_ = false;
  if (sink_ && sink_->state() != QAudio::StoppedState) sink_->stop();
  pushTo_ = nullptr;
  if (was) clock_.publish({});
}

void AudioOutput::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (sink_) sink_->setVolume(volume_);
}

void AudioOutput::pump() {
  if (!playing_ || !pushTo_) return;
  // Whole frames, as much as the sink has room for.
  const long long frame = decoder_.bytesPerFrame();
  long long room = sink_->bytesFree() / frame * frame;
  while (room > 0 && !feed_.exhausted()) {
    chunk_.resize(static_cast<size_t>(room));
    const long long read = feed_.read(chunk_.data(), room);
    if (read <= 0) break;
    long long written = 0;
    while (written < read) {
      const qint64 put = pushTo_->write(chunk_.data() + written, read - written);
      if (put <= 0) return;  // the sink refuses: publish() finds out why
      written += put;
    }
    room = sink_->bytesFree() / frame * frame;
  }
}

void AudioOutput::publish() {
  if (!playing_ || !sink_) return;
  pump();
  AudioClockReading reading;
  reading.running = true;
  reading.generation = generation_;
  const long long heardUs = sink_->processedUSecs();
  reading.heard = heardUs > 0;
  reading.milliseconds = fromMs_ + heardUs / 1000;
  if (untilMs_ >= 0) reading.milliseconds = std::min(reading.milliseconds, untilMs_);
  reading.at = std::chrono::steady_clock::now();
  // Heard to the end: the feed has nothing more and all it gave was played.
  const long long givenUs =
      feed_.given() / decoder_.bytesPerFrame() * 1000000LL / decoder_.sampleRate();
  reading.ended = feed_.exhausted() && heardUs >= givenUs - kClockTickMs * 1000;
  if (heardUs != lastHeardUs_) {
    lastHeardUs_ = heardUs;
    lastHeardAt_ = reading.at;
  } else if (!reading.ended && (sink_->error() != QAudio::NoError ||
                                reading.at - lastHeardAt_ > std::chrono::microseconds(kStallUs))) {
    return lose();
  }
  clock_.publish(reading);
  if (reading.ended) {
    tick_->stop();
    emit finished();
  }
}

void AudioOutput::sinkStateChanged() {
  if (!sink_ || !playing_) return;
  if (sink_->state() == QAudio::StoppedState && sink_->error() != QAudio::NoError) lose();
}

void AudioOutput::lose() {
  playing_ = false;
  tick_->stop();
  clock_.publish({});
  // The sink is of no more use; the next file opens a new one.
  sink_->disconnect(this);
  sink_->stop();
  emit deviceLost("The sound device stopped working: the picture plays on without sound.");
}

}  // namespace corvilen::preview
