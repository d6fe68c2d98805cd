// The report body of 50 sessions of 1,000 events (two parameters each),
// built by the agent and by a plain big-endian writer into a reserved
// buffer with zlib's CRC-32: the agent's cost over the bare writing.

#include <TallyDeviceIds.h>
#include <TallyReport.h>
#include <TallySession.h>
#include <benchmark/benchmark.h>
#include <linux/TallyPlatform.h>
#include <support/TempFolder.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// A fixed clock handed to the agent in the fixture, so every time in both bodies is this value;
// the plain writer writes it divided by 1000.
TallyDate const NOW = 1339761600LL * 1000000;

/** The fields of one session, copied out of it before timing. */
struct PlainSession
{
	std::string appVersion, locale, timeZone;
	int64_t start = 0, length = 0;
	// Each event name with its count, in the order the session's eventCounts yields them.
	std::vector<std::pair<std::string, int>> counts;
	// One logged event: its log id, name, parameters in the order the event's map gives them, and
	// its offset from the session start and its duration.
	struct Event
	{
		uint16_t id;
		std::string name;
		std::vector<std::pair<std::string, std::string>> parameters;
		int64_t offset, duration;
	};
	std::vector<Event> events;
	// Written as one byte, 1 or 0, after the events.
	bool complete = true;
};

// Appends integers most significant byte first, and text as a 16-bit length followed by its bytes:
// u16(0x0102) appends 0x01 then 0x02, and text("1.0") appends 0x00, 0x03 and the three characters.
class Writer
{
public:
	explicit Writer(size_t reserve) { m_data.reserve(reserve); }
	void u8(uint8_t v) { m_data += static_cast<char>(v); }
	void u16(uint16_t v)
	{
		char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
		m_data.append(b, 2);
	}
	void u32(uint32_t v)
	{
		char b[4];
		// For i = 0 the shift of 24 takes the top byte; for i = 3 it takes the lowest.
		for (int i = 0; i < 4; ++i)
			b[i] = static_cast<char>(v >> (24 - 8 * i));
		m_data.append(b, 4);
	}
	void u64(uint64_t v)
	{
		char b[8];
		for (int i = 0; i < 8; ++i)
			b[i] = static_cast<char>(v >> (56 - 8 * i));
		m_data.append(b, 8);
	}
	void text(std::string const& s)
	{
		u16(static_cast<uint16_t>(s.size()));
		m_data += s;
	}
	// A reference, so plainBody can compute the CRC over it and move it out.
	std::string& data() { return m_data; }

private:
	std::string m_data;
};

struct Fixture
{
	/** Removed after the destructor below has let the agent's threads finish. */
	test::TempFolder temp;
	std::string folder;
	std::vector<lang::Ptr<TallySession>> sessions;
	std::vector<PlainSession> plain;
	// The device identifiers as the agent finds them on this machine (empty
	// where it finds none), read once like the sessions' fields.
	std::string macBasedId, macId, generatedId;
	uint8_t generatedStatus = 1;

	// Points every agent folder at the temporary folder and fixes the clock, then ends 50 sessions
	// of 1,000 events and copies each one's fields out, so the timed loops read nothing from the
	// agent's state.
	Fixture()
	{
		folder = temp.path();
		TallyPlatform::Values v;
		v.clock = [] { return NOW; };
		v.libraryPath = folder;
		v.cachesPath = folder;
		v.userDataPath = folder;
		v.systemVersion = "6.1.0";
		v.devicePlatform = "Bench";
		v.localeIdentifier = "en_US";
		v.timeZoneName = "UTC";
		TallyPlatform::set(v);
		// The session made active here is the one the check in fixture() and
		// BM_TallyDataForSessions pass as currentSession().
		TallySession::createActiveTallySession("BENCHKEY", std::string("1.0"));
		for (int s = 0; s < 50; ++s)
		{
			lang::Ptr<TallySession> session(new TallySession("BENCHKEY", "1.0"));
			// Names cycle through 40 values: event 45 is level_event_5 with level 45 and score
			// 315.
			for (int e = 0; e < 1000; ++e)
				session->recordEvent("level_event_" + std::to_string(e % 40),
				                     std::map<std::string, std::string>{{"level", std::to_string(e)}, {"score", std::to_string(e * 7)}});
			// Ended before copy() reads its length and event log.
			session->endSessionAndSend(nullptr, false);
			sessions.push_back(session);
			plain.push_back(copy(*session));
		}
		macBasedId = TallyDeviceIds::getMACBasedUID();
		macId = TallyDeviceIds::getMACUID();
		// The first look makes the generated identifier when it is missing;
		// the second answers as every later report will.
		generatedId = TallyDeviceIds::getCFUUIDBasedUIDAndStatus(generatedStatus);
		generatedId = TallyDeviceIds::getCFUUIDBasedUIDAndStatus(generatedStatus);
	}

	~Fixture()
	{
		// Drops the current session made in the constructor.
		TallySession::setCurrentSession(nullptr);
	}

	// Locale and time zone come from the platform values set in the constructor, not from the
	// session; the start time is divided by 1000 like NOW in the header.
	static PlainSession copy(TallySession const& s)
	{
		PlainSession p;
		p.appVersion = s.appVersion();
		p.locale = TallyPlatform::localeIdentifier();
		p.timeZone = TallyPlatform::timeZoneName();
		p.start = *s.startTime() / 1000;
		p.length = s.sessionLength();
		for (auto const& c : s.read(&TallySessionState::eventCounts))
			p.counts.push_back(c);
		for (lang::Ptr<TallyEvent> const& e : s.read(&TallySessionState::eventLog))
			p.events.push_back({static_cast<uint16_t>(e->eventLogId()), e->name(), {e->parameters()->begin(), e->parameters()->end()},
			                    e->startOffsetFromSessionStart(s.startTime()), e->duration()});
		p.complete = s.read(&TallySessionState::eventLogComplete);
		return p;
	}

	// Writes the body field by field in the agent's order, with the header's and each session's
	// fixed fields as constants; only the fields copied in the constructor vary, and fixture()
	// checks the result against the agent's body.
	std::string plainBody() const
	{
		// 3,000,000 bytes: 60 for each of 1,000 events in each of 50 sessions.
		Writer w(60 * 1000 * 50);
		w.u16(22);
		w.u16(0);
		w.u64(0);
		w.u16(0);
		w.u16(8);
		w.u16(89);
		w.u64(NOW / 1000);
		w.text("BENCHKEY");
		w.text("1.0");
		w.u16(3);
		w.u16(2);
		w.text(macBasedId);
		w.u16(4);
		w.text(macId);
		w.u16(3);
		w.text(generatedId);
		w.u8(generatedStatus);
		w.u64(NOW / 1000);
		w.u64(NOW / 1000);
		w.u16(4);
		// Four key/value pairs, written as eight texts.
		for (char const* kv : {"device.model.1", "Bench", "device.os.version", "6.1.0", "scr.height", "0", "scr.width", "0"})
			w.text(kv);
		w.u16(static_cast<uint16_t>(plain.size()));
		for (PlainSession const& s : plain)
		{
			w.u16(1);
			w.text(s.appVersion);
			w.u64(static_cast<uint64_t>(s.start));
			w.u64(static_cast<uint64_t>(s.length));
			w.u64(0);
			w.text(s.locale);
			w.text(s.timeZone);
			w.u8(1);
			w.u16(0);
			w.u8(1);
			w.u64(0);
			w.u64(0);
			w.u32(0);
			w.u32(0);
			w.u8(0xFF);
			w.u8(0);
			w.u16(static_cast<uint16_t>(s.counts.size()));
			for (auto const& [name, count] : s.counts)
			{
				w.text(name);
				w.u32(static_cast<uint32_t>(count));
			}
			w.u16(static_cast<uint16_t>(s.events.size()));
			for (PlainSession::Event const& e : s.events)
			{
				w.u16(e.id);
				w.text(e.name);
				w.u16(static_cast<uint16_t>(e.parameters.size()));
				for (auto const& [k, v] : e.parameters)
				{
					w.text(k);
					w.text(v);
				}
				w.u64(static_cast<uint64_t>(e.offset));
				w.u64(static_cast<uint64_t>(e.duration));
			}
			w.u8(s.complete ? 1 : 0);
			w.u32(0);
			w.u16(0);
			w.u16(0);
			w.u16(0);
		}
		std::string& d = w.data();
		// The CRC-32 covers every byte written so far and is appended after them as the last four
		// bytes; the return then moves the writer's buffer out.
		w.u32(static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<Bytef const*>(d.data()), static_cast<uInt>(d.size()))));
		return std::move(d);
	}

	// One entry per session, in the order they were made.
	std::vector<TallyReport::Entry> entries() const { return {sessions.begin(), sessions.end()}; }
};

// Builds the fixture on first use; on that first call the agent's body is compared with
// plainBody() and the process aborts when they differ, so both benchmarks time the same bytes.
Fixture& fixture()
{
	static Fixture f;
	static bool checked = false;
	if (!checked)
	{
		checked = true;
		if (TallyReport::dataForSessions(TallySession::currentSession(), f.entries(), TallyReport::AdRequests{}) != f.plainBody())
		{
			fprintf(stderr, "the agent's body and the plain body differ\n");
			abort();
		}
	}
	return f;
}

void BM_TallyDataForSessions(benchmark::State& state)
{
	Fixture& f = fixture();
	// Built once, outside the timed loop.
	std::vector<TallyReport::Entry> entries = f.entries();
	for (auto _ : state)
	{
		std::string body = TallyReport::dataForSessions(TallySession::currentSession(), entries, TallyReport::AdRequests{});
		benchmark::DoNotOptimize(body.data());
	}
}
BENCHMARK(BM_TallyDataForSessions)->Unit(benchmark::kMillisecond);

void BM_PlainWriter(benchmark::State& state)
{
	Fixture& f = fixture();
	for (auto _ : state)
	{
		// Timed with its writer's reservation and the CRC.
		std::string body = f.plainBody();
		benchmark::DoNotOptimize(body.data());
	}
}
BENCHMARK(BM_PlainWriter)->Unit(benchmark::kMillisecond);

} // namespace
