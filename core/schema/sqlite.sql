-- Zelmora database schema, SQLite. Keep in step with postgresql.sql.

CREATE TABLE SchemaInfo (
    Version INTEGER
);
CREATE TABLE UserInfo (
    UserId TEXT NOT NULL PRIMARY KEY,
    Name TEXT,
    Password TEXT,
    UseFingerprint INTEGER,
    TemplateId INTEGER,
    SchTempIdWeek1 INTEGER,
    SchTempIdWeek2 INTEGER,
    RestrictToSchedule INTEGER,
    LunchPunchOut INTEGER,
    LunchDuration INTEGER,
    Street TEXT,
    City TEXT,
    State TEXT,
    Zip TEXT,
    Phone1 TEXT,
    Phone2 TEXT
);
CREATE TABLE HoursWorked (
    HoursWorkedId INTEGER PRIMARY KEY AUTOINCREMENT,
    UserId TEXT,
    Type INTEGER,
    TimeIn TEXT,
    TimeOut TEXT,
    Completed INTEGER,
    Tardy INTEGER,
    Paid INTEGER,
    TotalTime REAL,
    Lunch INTEGER,
    NeedsReview INTEGER,
    PunchInId TEXT,
    PunchOutId TEXT,
    LunchMinutes INTEGER,
    -- Minutes east of UTC of TimeIn and TimeOut: the wall-clock text is one instant.
    TimeInOffset INTEGER,
    TimeOutOffset INTEGER
);
CREATE TABLE Config (
    UserDigits INTEGER,
    UseAdminPassword INTEGER,
    AdminPassword TEXT,
    RoundTimesTo INTEGER,
    HoursForLunch INTEGER,
    TardyMinutes INTEGER,
    DisplayBitmap INTEGER,
    VerificationThreshold INTEGER,
    FalseFingerThreshold INTEGER,
    HighSecurityThreshold INTEGER,
    TimeoutInterval INTEGER,
    ValidationAttempts INTEGER,
    EnrollmentScans INTEGER,
    -- The site's time zone (an IANA name) and how far a station's clock may differ from
    -- the server's before it is named, in minutes.
    SiteTimeZone TEXT,
    ClockSkewMinutes INTEGER,
    OpenRecordHours INTEGER,
    OvertimeWeekMinutes INTEGER,
    OvertimeDayMinutes INTEGER
);
CREATE TABLE "Default" (
    LunchClockOut INTEGER,
    LunchDuration REAL,
    RestrictToSchedule INTEGER,
    RestrictMinutes REAL,
    UsePassword INTEGER,
    FingerId INTEGER,
    Week1Template INTEGER,
    Week2Template INTEGER
);
CREATE TABLE Template (
    TemplateId INTEGER PRIMARY KEY AUTOINCREMENT,
    UserId TEXT,
    FingerId INTEGER,
    Template TEXT,
    BitmapPicture BLOB,
    ReaderType TEXT,
    ReaderPrint BLOB
);
CREATE TABLE FingerType (
    FingerId INTEGER NOT NULL PRIMARY KEY,
    Description TEXT
);
CREATE TABLE ScheduleTemplate (
    SchedTempId INTEGER PRIMARY KEY AUTOINCREMENT,
    TempName TEXT,
    SunIn1 TEXT,
    SunOut1 TEXT,
    SunIn2 TEXT,
    SunOut2 TEXT,
    MonIn1 TEXT,
    MonOut1 TEXT,
    MonIn2 TEXT,
    MonOut2 TEXT,
    TueIn1 TEXT,
    TueOut1 TEXT,
    TueIn2 TEXT,
    TueOut2 TEXT,
    WedIn1 TEXT,
    WedOut1 TEXT,
    WedIn2 TEXT,
    WedOut2 TEXT,
    ThuIn1 TEXT,
    ThuOut1 TEXT,
    ThuIn2 TEXT,
    ThuOut2 TEXT,
    FriIn1 TEXT,
    FriOut1 TEXT,
    FriIn2 TEXT,
    FriOut2 TEXT,
    SatIn1 TEXT,
    SatOut1 TEXT,
    SatIn2 TEXT,
    SatOut2 TEXT
);
CREATE TABLE UserSchedule (
    UserId TEXT,
    StartDate TEXT,
    SunIn1 TEXT,
    SunOut1 TEXT,
    SunIn2 TEXT,
    SunOut2 TEXT,
    MonIn1 TEXT,
    MonOut1 TEXT,
    MonIn2 TEXT,
    MonOut2 TEXT,
    TueIn1 TEXT,
    TueOut1 TEXT,
    TueIn2 TEXT,
    TueOut2 TEXT,
    WedIn1 TEXT,
    WedOut1 TEXT,
    WedIn2 TEXT,
    WedOut2 TEXT,
    ThuIn1 TEXT,
    ThuOut1 TEXT,
    ThuIn2 TEXT,
    ThuOut2 TEXT,
    FriIn1 TEXT,
    FriOut1 TEXT,
    FriIn2 TEXT,
    FriOut2 TEXT,
    SatIn1 TEXT,
    SatOut1 TEXT,
    SatIn2 TEXT,
    SatOut2 TEXT
);
CREATE TABLE CustomPersonalFields (
    PersonalInfoId INTEGER PRIMARY KEY AUTOINCREMENT,
    Description TEXT
);
CREATE TABLE CustomPersonalData (
    UserId TEXT,
    PersonalInfoId INTEGER,
    Data TEXT
);
CREATE TABLE Reports (
    ReportId INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportName TEXT,
    FileName TEXT
);
CREATE TABLE TableList (
    TableListId INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportId INTEGER,
    TableName TEXT
);
CREATE TABLE ExpressionList (
    ExpressionListId INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportId INTEGER,
    Expression TEXT
);
CREATE TABLE Criteria (
    CriteriaId INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportId INTEGER,
    LeftExpression TEXT,
    Condition INTEGER,
    IsVariable INTEGER,
    RightExpression TEXT,
    "Order" INTEGER,
    AndCriteria INTEGER
);
CREATE TABLE GroupBy (
    GroupById INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportId INTEGER,
    Expression TEXT
);
CREATE TABLE OrderBy (
    OrderById INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportId INTEGER,
    Expression TEXT
);
CREATE TABLE Variables (
    VariableId INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportId INTEGER,
    VarName TEXT,
    VarType INTEGER,
    DefaultValue TEXT
);

-- Wrong passwords typed at the stations, per employee, for the administrator to see.
CREATE TABLE PasswordFailures (
    UserId TEXT NOT NULL PRIMARY KEY,
    Failures INTEGER NOT NULL DEFAULT 0,
    LastFailure TEXT
);
-- Every insert, update and delete of clock records, employees, schedules and the configuration,
-- written in the transaction of the change. The programs only ever add rows.
CREATE TABLE AuditLog (
    AuditId INTEGER PRIMARY KEY AUTOINCREMENT,
    Moment TEXT,
    Program TEXT,
    Machine TEXT,
    OsUser TEXT,
    TableName TEXT,
    RecordKey TEXT,
    Action TEXT,
    Changes TEXT,
    Reason TEXT
);
-- The last day of the closed pay periods: clock records with TimeIn up to it stay as they are.
CREATE TABLE ClosedPeriod (
    ClosedThrough TEXT
);
-- What each station last said of its queue of punches made while the server was away.
CREATE TABLE StationStatus (
    Station TEXT NOT NULL PRIMARY KEY,
    LastSeen TEXT,
    Queued INTEGER NOT NULL DEFAULT 0,
    OldestQueued TEXT,
    -- Seconds the station's own clock ran ahead of the server's when last seen.
    ClockOffset INTEGER
);
CREATE INDEX ix_hoursworked_timein ON HoursWorked (TimeIn);
CREATE INDEX ix_hoursworked_user_timein ON HoursWorked (UserId, TimeIn);
CREATE INDEX ix_userschedule_user_week ON UserSchedule (UserId, StartDate);
CREATE INDEX ix_template_user_finger ON Template (UserId, FingerId);
CREATE INDEX ix_userinfo_name ON UserInfo (Name);
CREATE INDEX ix_personaldata_user ON CustomPersonalData (UserId, PersonalInfoId);
CREATE INDEX ix_tablelist_report ON TableList (ReportId);
CREATE INDEX ix_expressionlist_report ON ExpressionList (ReportId);
CREATE INDEX ix_criteria_report ON Criteria (ReportId);
CREATE INDEX ix_groupby_report ON GroupBy (ReportId);
CREATE INDEX ix_orderby_report ON OrderBy (ReportId);
CREATE INDEX ix_variables_report ON Variables (ReportId);
-- Open records of every type, for the list of who is clocked in.
CREATE INDEX ix_hoursworked_open ON HoursWorked (UserId) WHERE Completed = FALSE;
CREATE UNIQUE INDEX ux_hoursworked_one_open ON HoursWorked (UserId) WHERE Type = 0 AND Completed = FALSE;
CREATE UNIQUE INDEX ux_scheduletemplate_name ON ScheduleTemplate (TempName);
CREATE INDEX ix_auditlog_record ON AuditLog (TableName, RecordKey);
CREATE INDEX ix_auditlog_moment ON AuditLog (Moment);
CREATE UNIQUE INDEX ux_hoursworked_punchin ON HoursWorked (PunchInId);
CREATE UNIQUE INDEX ux_hoursworked_punchout ON HoursWorked (PunchOutId);
-- Records that wait for review whatever their clock-out, and the weeks of every employee, for
-- the review list.
CREATE INDEX ix_hoursworked_review ON HoursWorked (TimeIn) WHERE NeedsReview = TRUE OR TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440;
CREATE INDEX ix_userschedule_week ON UserSchedule (StartDate);

-- The one rule of pay for every clock record, read by the reports, the manual editor and the
-- station: why a record waits for review (it then counts in no paid or unpaid total), the lunch
-- deducted (the minutes kept with the lunch mark, never more than the record's), and the paid,
-- unpaid and to-review minutes. Work records show their clock times; absences have none.
CREATE VIEW PayHours AS
SELECT HoursWorkedId, ReviewReason,
CASE WHEN Type = 0 THEN TimeIn END AS ClockIn,
CASE WHEN Type = 0 THEN TimeOut END AS ClockOut,
Worked AS WorkedMinutes,
Deducted AS LunchMinutes,
CASE WHEN ReviewReason IS NOT NULL THEN 0 WHEN Paid THEN Worked - Deducted ELSE 0 END AS PaidMinutes,
CASE WHEN ReviewReason IS NOT NULL OR Paid THEN 0 ELSE Worked - Deducted END AS UnpaidMinutes,
CASE WHEN ReviewReason IS NOT NULL THEN Worked ELSE 0 END AS ReviewMinutes
FROM (SELECT HoursWorkedId, Type, TimeIn, TimeOut, Paid, Worked, ReviewReason,
CASE WHEN ReviewReason IS NULL AND Type = 0 AND Lunch
THEN MIN(MAX(COALESCE(LunchMinutes, 0), 0), Worked) ELSE 0 END AS Deducted
FROM (SELECT HoursWorkedId, Type, TimeIn, TimeOut, Paid, Lunch, LunchMinutes,
COALESCE(TotalTime, 0) AS Worked,
CASE WHEN Type = 0 AND Completed IS NOT TRUE THEN 'no clock-out'
WHEN Type = 0 AND (TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440) AND TimeOut < TimeIn
THEN 'clock-out before clock-in'
WHEN Type = 0 AND (TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440)
THEN 'more than 24 hours'
WHEN NeedsReview AND substr(TimeIn, 1, 10) <= (SELECT substr(MAX(ClosedThrough), 1, 10) FROM ClosedPeriod)
THEN 'in a closed period'
WHEN NeedsReview THEN 'forwarded from a station while the server was away'
END AS ReviewReason
FROM HoursWorked) AS Marked) AS Deductions;

-- Each record's paid minutes split into regular and overtime by the configuration's thresholds
-- (minutes; Null = none): a day's work beyond the daily one, then the week's remaining work
-- beyond the weekly one, the later minutes of the day or week being the overtime. A record counts
-- on the day it began; weeks begin on Sunday, and a week's days before a report's first day count
-- towards it. Absences are paid as regular time and count towards neither threshold. The sums
-- run only for the records a query selects, through the index of each employee's records.
CREATE VIEW PayOvertime AS
SELECT HoursWorkedId, WeekOf, PaidMinutes - DayOver - WeekOver AS RegularMinutes,
DayOver + WeekOver AS OvertimeMinutes
FROM (SELECT HoursWorkedId, WeekOf, PaidMinutes, DayOver,
CASE WHEN WeekLimit IS NULL THEN 0
ELSE MAX(WeekRegular - WeekLimit, 0) - MAX(WeekRegular - (Counted - DayOver) - WeekLimit, 0) END AS WeekOver
FROM (SELECT HoursWorkedId, WeekOf, PaidMinutes, Counted, WeekLimit,
CASE WHEN DayLimit IS NULL THEN 0
ELSE MAX(DaySum - DayLimit, 0) - MAX(DaySum - Counted - DayLimit, 0) END AS DayOver,
WeekSum - CASE WHEN DayLimit IS NULL THEN 0 ELSE MAX(DaySum - DayLimit, 0) + EarlierDaysOver END AS WeekRegular
FROM (SELECT h.HoursWorkedId, p.PaidMinutes, date(h.TimeIn, '-6 days', 'weekday 0') AS WeekOf,
CASE WHEN h.Type = 0 THEN p.PaidMinutes ELSE 0 END AS Counted,
(SELECT MAX(OvertimeDayMinutes) FROM Config) AS DayLimit,
(SELECT MAX(OvertimeWeekMinutes) FROM Config) AS WeekLimit,
(SELECT COALESCE(SUM(e.PaidMinutes), 0) FROM HoursWorked d JOIN PayHours e ON e.HoursWorkedId = d.HoursWorkedId
 WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= date(h.TimeIn) AND (d.TimeIn < h.TimeIn OR d.TimeIn = h.TimeIn AND d.HoursWorkedId <= h.HoursWorkedId)) AS DaySum,
(SELECT COALESCE(SUM(e.PaidMinutes), 0) FROM HoursWorked d JOIN PayHours e ON e.HoursWorkedId = d.HoursWorkedId
 WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= date(h.TimeIn, '-6 days', 'weekday 0') AND (d.TimeIn < h.TimeIn OR d.TimeIn = h.TimeIn AND d.HoursWorkedId <= h.HoursWorkedId)) AS WeekSum,
(SELECT COALESCE(SUM(MAX(t.Minutes - (SELECT MAX(OvertimeDayMinutes) FROM Config), 0)), 0) FROM (SELECT SUM(e.PaidMinutes) AS Minutes FROM HoursWorked d JOIN PayHours e ON e.HoursWorkedId = d.HoursWorkedId
 WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= date(h.TimeIn, '-6 days', 'weekday 0') AND d.TimeIn < date(h.TimeIn) GROUP BY date(d.TimeIn)) AS t) AS EarlierDaysOver
FROM HoursWorked h JOIN PayHours p ON p.HoursWorkedId = h.HoursWorkedId) AS Sums) AS Days) AS Split;

INSERT INTO FingerType (FingerId, Description) VALUES (1, 'Right Thumb');
INSERT INTO FingerType (FingerId, Description) VALUES (2, 'Right Index');
INSERT INTO FingerType (FingerId, Description) VALUES (3, 'Right Middle');
INSERT INTO FingerType (FingerId, Description) VALUES (4, 'Right Ring');
INSERT INTO FingerType (FingerId, Description) VALUES (5, 'Right Little');
INSERT INTO FingerType (FingerId, Description) VALUES (6, 'Left Thumb');
INSERT INTO FingerType (FingerId, Description) VALUES (7, 'Left Index');
INSERT INTO FingerType (FingerId, Description) VALUES (8, 'Left Middle');
INSERT INTO FingerType (FingerId, Description) VALUES (9, 'Left Ring');
INSERT INTO FingerType (FingerId, Description) VALUES (10, 'Left Little');
INSERT INTO SchemaInfo (Version) VALUES (8);
