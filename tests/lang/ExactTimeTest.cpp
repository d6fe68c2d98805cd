// Time kept as a whole count of a unit: steps of any unit add up exactly.
#include <lang/ExactTime.h>
#include <gtest/gtest.h>

namespace
{

TEST(ExactTime, StepsOfAnyUnitAddUpExactly)
{
	struct Step
	{
		int64_t count, perSecond;
	};
	struct Case
	{
		char const* what;
		std::vector<Step> steps;
		int repeat;
		int64_t micros, frames44100;
	} const cases[] = {
		{"1200 ticks of 1/60 s", {{1, 60}}, 1200, 20000000, 882000},
		{"72,000 ticks of 1/60 s: 20 minutes", {{1, 60}}, 72000, 1200000000, 52920000},
		{"ticks of 1/30 s given as 2/60", {{2, 60}}, 900, 30000000, 1323000},
		{"1/60 s, 1 ms and one frame of 44.1 kHz", {{1, 60}, {1000, 1000000}, {1, 44100}}, 3000, 53068027, 2340300},
		{"nothing for a step of 0, a negative one or no unit", {{0, 60}, {-5, 60}, {5, 0}}, 10, 0, 0},
	};
	for (Case const& c : cases)
	{
		lang::ExactTime t;
		for (int i = 0; i < c.repeat; ++i)
		{
			for (Step const& s : c.steps)
				t.add(s.count, s.perSecond);
		}
		EXPECT_EQ(c.micros, t.micros()) << c.what;
		EXPECT_EQ(c.frames44100, t.periods(44100)) << c.what;
	}
}

TEST(ExactTime, UnitsWithoutACommonUnitFallBackToMicroseconds)
{
	// Units of 2^21 and 3^14 a second: their common unit would pass 2^40,
	// so both steps count in whole microseconds (each just under 1 s).
	lang::ExactTime t;
	t.add(2097151, 2097152);
	t.add(4782968, 4782969);
	EXPECT_EQ(1999998, t.micros());
	EXPECT_EQ(1000000, t.perSecond());
	t.add(1, 60);
	EXPECT_EQ(2016664, t.micros());
}

} // namespace
