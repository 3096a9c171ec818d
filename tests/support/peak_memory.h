#pragma once

// The largest resident size this process has had so far, in KiB.
long PeakResidentKiB();
