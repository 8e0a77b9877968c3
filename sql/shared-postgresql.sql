-- A schedule shared by several editors. Every field of the table files, any of which may hold no
-- value; a date is the day number the tables hold (days since 30.12.1899, the time of day as the
-- fraction), so a value goes back into a table file exactly as it came. Text is the Windows-1252
-- text as Unicode, the five undefined bytes as the control characters of the same number and a
-- zero byte as U+2400, the symbol for it, which no Windows-1252 text holds.
--
-- Each row also has its place in its table's row order (`row_order`, with gaps, so that a row put
-- back between two others gets a place between theirs; it identifies the row when a command
-- exchanges keys) and the log sequence of the command that last changed it (`version`).

create table if not exists mess (
    row_order bigint primary key,
    version bigint not null default 0,
    PK integer,
    StartPK integer,
    Message varchar(125),
    Date double precision,
    Type integer,
    SortX integer,
    DayFlag integer
);

create table if not exists acts (
    row_order bigint primary key,
    version bigint not null default 0,
    PK integer,
    PKMess integer,
    PKAct integer,
    PKParam integer,
    Param integer,
    DysplayParam varchar(128)
);

create table if not exists actl (
    row_order bigint primary key,
    version bigint not null default 0,
    PK integer,
    NParamGroup integer,
    Type integer,
    ID integer,
    BasePrice integer,
    Name varchar(128)
);

create table if not exists paraml (
    row_order bigint primary key,
    version bigint not null default 0,
    PK integer,
    NGroup integer,
    Val integer,
    Name varchar(128)
);

-- The highest key handed out per table, so that editors never take the same one.
create table if not exists key_counter (
    table_name text primary key,
    counter integer not null
);

-- Every committed command, in the order every client applies them.
create table if not exists command_log (
    seq bigint generated always as identity primary key,
    editor text not null,
    committed_at timestamptz not null default now(),
    command text not null,
    changes bytea not null
);

-- Who is connected, and the message each is typing in.
create table if not exists editors (
    editor text primary key,
    host text not null,
    since timestamptz not null default now(),
    last_seen timestamptz not null default now(),
    typing_in integer
);

create index if not exists mess_PK on mess (PK);
create index if not exists acts_PKMess on acts (PKMess);
