#pragma once

// The one update check of a processor. Checks nothing until the update checker lands.
class UpdateChecker
{
};
