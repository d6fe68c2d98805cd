/*
 * Answers the agent's small questions by asking TallyPlatform and shaping the reply: the
 * orientation tests compare the status-bar number or a given text, the screen bounds pick a fixed
 * size by device kind and swap it in landscape, and caught failures are logged only while both the
 * show-error switch and TallyLog's debug switch are on. The system version number is computed at
 * most once per platform generation and kept under its own mutex, so a later TallyPlatform::set()
 * makes the next call compute it afresh.
 */
#include "TallyUtil.h"
#include "TallyLog.h"
#include <lang/String.h>
#include <linux/TallyPlatform.h>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace
{

// Atomic, so any thread may flip it while handleException() reads it.
std::atomic<bool> s_showError(false);

/** The system version number and the platform generation it was computed in (0: none kept). */
struct KeptSystemVersion
{
	// Guards value and generation together, so a reader never pairs one generation's number with
	// another's.
	std::mutex mutex;
	int value = 0;
	uint64_t generation = 0;
};

/** Never destroyed: agent threads may ask while the process exits. */
KeptSystemVersion& keptSystemVersion()
{
	// The function-local static makes the first construction thread-safe; the record is allocated
	// once and never freed.
	static KeptSystemVersion* const s_kept = new KeptSystemVersion;
	return *s_kept;
}

bool showErrors()
{
	return s_showError.load() && tallyDebugLogEnabled();
}

/** The leading integer of a version part ("18-amd64" gives 18), saturated to 64 bits. */
int64_t leadingInteger(std::string const& part)
{
	// Blanks and one sign are skipped, then digits are read up to the first non-digit:
	// "0-18-amd64" gives 0, "rc1" gives 0.
	size_t i = 0;
	while (i < part.size() && (part[i] == ' ' || part[i] == '\t'))
		++i;
	bool negative = i < part.size() && part[i] == '-';
	if (i < part.size() && (part[i] == '-' || part[i] == '+'))
		++i;
	int64_t value = 0;
	for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
		value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (part[i] - '0');
	return negative ? -value : value;
}

/** a + b * scale held to the 64-bit range. */
int64_t addScaled(int64_t a, int64_t b, int64_t scale)
{
	int64_t product, sum;
	// The caller's scale is always positive (10000, 100, 1), so a saturated product takes b's
	// sign.
	if (__builtin_mul_overflow(b, scale, &product))
		product = b < 0 ? INT64_MIN : INT64_MAX;
	// An addition overflows only when both terms share a sign, so the product's sign picks the
	// limit.
	if (__builtin_add_overflow(a, product, &sum))
		sum = product < 0 ? INT64_MIN : INT64_MAX;
	return sum;
}

} // namespace

TallyDate TallyUtil::now()
{
	return TallyPlatform::now();
}

void TallyUtil::setDebugLogEnabled(bool enabled)
{
	setTallyDebugLogEnabled(enabled);
}

bool TallyUtil::isDebugLogEnabled()
{
	return tallyDebugLogEnabled();
}

void TallyUtil::setShowErrorInLogEnabled(bool enabled)
{
	s_showError = enabled;
}

std::string TallyUtil::exceptionName(lang::Throwable const&)
{
	return "Throwable";
}

std::string TallyUtil::exceptionReason(lang::Throwable const& exception)
{
	try
	{
		return exception.getMessage().format();
	}
	catch (...)
	{
		return exception.getMessage().pattern();
	}
}

void TallyUtil::handleException(lang::Throwable const& exception)
{
	if (!showErrors())
		return;
	tallyLog("Tally: Caught Exception in Tally Analytics Code");
	tallyLog("Tally: -----------------------------------------");
	tallyLog("Tally: Name:%@ Reason:%@", {exceptionName(exception), exceptionReason(exception)});
	tallyLog("Tally: %@", {"(null)"});
}

void TallyUtil::handleException(TallyError const& error)
{
	if (!showErrors())
		return;
	tallyLog("Tally: Caught Error in Tally Analytics Code");
	tallyLog("Tally: -----------------------------------------");
	tallyLog("Tally: Code:%d Domain:%@", {error.code, error.domain});
	tallyLog("Tally: %@", {"{description = \"" + error.localizedDescription + "\"; failureReason = \"" +
	                           error.localizedFailureReason + "\";}"});
}

void TallyUtil::handleException(std::string const& other)
{
	if (!showErrors())
		return;
	tallyLog("Tally: Caught Error in Tally Analytics Code");
	tallyLog("Tally: %@", {other});
}

bool TallyUtil::isIPad()
{
	return TallyPlatform::isIPad();
}

int TallyUtil::getSystemVersionAsAnInteger()
{
	KeptSystemVersion& kept = keptSystemVersion();
	// Read before computing: a set() that runs meanwhile leaves the result marked with the older
	// generation, so the next call computes again.
	uint64_t generation = TallyPlatform::generation();
	{
		std::lock_guard<std::mutex> lock(kept.mutex);
		if (kept.value != 0 && kept.generation == generation)
			return kept.value;
	}
	// "6.1.0-18-amd64" splits into "6", "1", "0-18-amd64" and gives 6 * 10000 + 1 * 100 + 0 =
	// 60100; "14.2" gives 140200. The lock is not held here, so two threads may both compute, with
	// the same result.
	std::vector<std::string> parts = lang::string::split(TallyPlatform::systemVersion(), ".");
	int64_t value = 0;
	int64_t scale = 10000;
	for (size_t i = 0; i < 3 && i < parts.size(); ++i, scale /= 100)
		value = addScaled(value, leadingInteger(parts[i]), scale);
	int result = static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
	std::lock_guard<std::mutex> lock(kept.mutex);
	// A result of 0 is stored but never served from the cache, so an unreadable version is asked
	// for on every call.
	kept.value = result;
	kept.generation = generation;
	return result;
}

bool TallyUtil::addSkipBackupAttributeToItemAtURL(std::string const& path)
{
	// "5.0" gives 50000 and no mark is set; "5.0.1" gives 50001 and it is.
	if (getSystemVersionAsAnInteger() <= 50000)
		return false;
	return TallyPlatform::setBackupMark(path);
}

bool TallyUtil::canvasInLandscapeRight()
{
	return TallyPlatform::statusBarOrientation() == 3;
}

bool TallyUtil::canvasInLandscapeLeft()
{
	return TallyPlatform::statusBarOrientation() == 4;
}

bool TallyUtil::canvasInPortraitUpsideDown()
{
	return TallyPlatform::statusBarOrientation() == 2;
}

bool TallyUtil::canvasInLandscape()
{
	return canvasInLandscapeRight() || canvasInLandscapeLeft();
}

bool TallyUtil::canvasInLandscapeRight(std::optional<std::string> const& orientation)
{
	// Lowercased before comparing, so "LandscapeRight" matches; with a text the status bar is not
	// asked at all.
	return orientation ? lang::string::tolower(*orientation) == "landscaperight" : canvasInLandscapeRight();
}

bool TallyUtil::canvasInLandscapeLeft(std::optional<std::string> const& orientation)
{
	return orientation ? lang::string::tolower(*orientation) == "landscapeleft" : canvasInLandscapeLeft();
}

bool TallyUtil::canvasInPortraitUpsideDown(std::optional<std::string> const& orientation)
{
	return orientation ? lang::string::tolower(*orientation) == "portraitupsidedown" : canvasInPortraitUpsideDown();
}

bool TallyUtil::canvasInLandscape(std::optional<std::string> const& orientation)
{
	if (!orientation)
		return canvasInLandscape();
	return canvasInLandscapeRight(orientation) || canvasInLandscapeLeft(orientation);
}

std::string TallyUtil::getCanvasOrientation()
{
	if (canvasInLandscapeRight())
		return "landscapeRight";
	if (canvasInLandscapeLeft())
		return "landscapeLeft";
	if (canvasInPortraitUpsideDown())
		return "portraitUpsideDown";
	return "portrait";
}

TallyRect TallyUtil::screenBounds()
{
	return screenBounds(std::nullopt);
}

TallyRect TallyUtil::screenBounds(std::optional<std::string> const& orientation)
{
	TallyRect r;
	// TallyPlatform::isIPad() is true unless replaced, so the default is 768 by 1024.1, and 1024.1
	// by 768 in landscape.
	r.width = isIPad() ? 768.0 : 320.0;
	r.height = isIPad() ? 1024.1 : 480.1;
	if (canvasInLandscape(orientation))
		std::swap(r.width, r.height);
	return r;
}

std::optional<double> TallyUtil::convertStrToNum(std::string const& text)
{
	std::string t = lang::string::trim(text);
	// Texts longer than 64 characters after trimming answer none.
	if (t.empty() || t.size() > 64)
		return std::nullopt;
	// Decimal style only: digits with one optional point and a sign.
	size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
	// "+", "-", "." and "-." have no digit and answer none; "1." and ".5" pass; a second point or
	// any other character answers none.
	bool digits = false, point = false;
	for (size_t k = i; k < t.size(); ++k)
	{
		if (t[k] >= '0' && t[k] <= '9')
			digits = true;
		else if (t[k] == '.' && !point)
			point = true;
		else
			return std::nullopt;
	}
	if (!digits)
		return std::nullopt;
	return strtod(t.c_str(), nullptr);
}

bool TallyUtil::addToSet(std::set<std::string>& set, std::string const& object)
{
	// For a duplicate the set is unchanged and insert's second member is false.
	return set.insert(object).second;
}
